#pragma once
// Decoding JPEG XL photographs with libjxl into the same row sinks as JPEG ones. The file is handed
// to libjxl a block at a time; libjxl decodes the first frame (an animation's first frame as shown)
// into one buffer of the whole picture, 8 bits a sample, whose rows then go to the sink. A JPEG
// recompressed into JPEG XL is decoded as pixels like any other.
#include <cstdint>

#include "platform/Streams.h"
#include "processing/JpegSettings.h"
#include "processing/PictureSink.h"

namespace kzm {

// Decodes the `size` bytes of JPEG XL data (a bare code stream or its container) that `stream`
// holds from its position into the sink, on at most settings.threads threads. The rows come as
// stored, with the file's orientation in the header; the header's profile describes the decoded
// pixels when they are not sRGB; transparency is laid on white. Raises EDecoderMissing when libjxl
// is not installed, EInvalidGraphic for everything libjxl refuses, for a file that ends early and
// for a picture beyond the limits (PhotographLimits.h).
void DecodeJpegXl(TStream& stream, uint64_t size, const TDecodeSettings& settings, TPictureSink& sink);

}  // namespace kzm
