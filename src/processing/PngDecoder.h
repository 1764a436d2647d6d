#pragma once
// Decoding PNG pictures (edited and exported photographs, screenshots, pictures saved from the web)
// with libpng into the same row sinks as JPEG ones: gray, RGB and palette pictures of every depth,
// 16 bits brought to 8, transparency (an alpha channel or a tRNS chunk) laid on white. Rows stream
// one at a time; an interlaced picture's rows come in seven passes, so the rows the sink reads are
// held until the last pass.
#include <cstdint>

#include "platform/Streams.h"
#include "processing/JpegSettings.h"
#include "processing/PictureSink.h"

namespace kzm {

// Decodes the `size` bytes of PNG data that `stream` holds from its position into the sink. The
// header tells the orientation of an eXIf chunk before the picture data (applied by the sink) and
// the colours: the iCCP chunk's profile; none for an sRGB chunk; otherwise a profile made from the
// gAMA and cHRM chunks when they state colours other than sRGB's (a gamma near 2.2 with sRGB's
// primaries is sRGB). Raises EDecoderMissing when libpng is not installed; EPNG for everything
// libpng refuses and for a picture beyond the limits (PhotographLimits.h); EReadError when the file
// cannot be read.
void DecodePng(TStream& stream, uint64_t size, const TDecodeSettings& settings, TPictureSink& sink);

}  // namespace kzm
