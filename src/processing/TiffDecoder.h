#pragma once
// Decoding TIFF photographs (scanned prints, edited and exported photographs) with libtiff into the
// same row sinks as JPEG ones. The first page is the photograph: gray (1, 2, 4, 8 or 16 bits, black
// or white as zero), RGB (8 or 16 bits), palette, CMYK inks (8 or 16 bits), YCbCr stored as JPEG;
// in strips or tiles, the samples of a pixel together or in planes of their own; with transparency
// laid on white. Rows stream: a row at a time from strips, a row of tiles at a time from tiles.
#include <cstdint>

#include "platform/Streams.h"
#include "processing/JpegSettings.h"
#include "processing/PictureSink.h"

namespace kzm {

// Decodes the `size` bytes of TIFF data that `stream` holds from its position into the sink. The
// header gives the file's ICC profile and its Orientation tag (applied by the sink); a CMYK picture
// comes as inks. Raises EDecoderMissing when libtiff is not installed; ETIFF for everything libtiff
// refuses, for kinds of picture no photograph is (floating-point or signed samples, Lab colours,
// depths other than 1, 2, 4, 8 and 16 bits) and for a picture beyond the limits
// (PhotographLimits.h); EReadError when the file cannot be read.
void DecodeTiff(TStream& stream, uint64_t size, const TDecodeSettings& settings, TPictureSink& sink);

}  // namespace kzm
