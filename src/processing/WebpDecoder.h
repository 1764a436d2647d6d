#pragma once
// Decoding WebP pictures (lossy and lossless, still and animated) with libwebp into the same row
// sinks as JPEG ones. The file is handed to libwebp's incremental decoder a block at a time and
// each row goes to the sink as soon as libwebp has finished it; rows already taken are given back
// to the system, so a lossy picture costs its file and a few rows, a lossless one its file and the
// 4 bytes a pixel libwebp keeps of the whole picture. libwebp's own scaling is never used: the copy
// is the job's resampling of the full-size pixels.
#include <cstdint>

#include "platform/Streams.h"
#include "processing/JpegSettings.h"
#include "processing/PictureSink.h"

namespace kzm {

// Decodes the `size` bytes of WebP data that `stream` holds from its position into the sink. The
// header gives the file's ICC profile and its EXIF orientation; a transparent picture is laid on
// white; an animation gives its first frame as shown (on the canvas, which is transparent around
// it). Raises EDecoderMissing when libwebp is not installed, EInvalidGraphic for everything libwebp
// refuses, for a file that ends early and for a picture beyond the limits (PhotographLimits.h).
void DecodeWebP(TStream& stream, uint64_t size, const TDecodeSettings& settings, TPictureSink& sink);

}  // namespace kzm
