#pragma once
// The JPEG decoder: compressed JPEG bytes become rows of pixels through libjpeg, for the resize job
// (a file read a block at a time, the rows resampled as they come) and for TJPEGImage (the whole
// picture kept). The library reads the bytes through JpegStreamSource; the EXIF orientation and the
// ICC profile are read from the header's segments.
#include <cstdint>

#include "platform/Streams.h"
#include "processing/JpegSettings.h"
#include "processing/PictureSink.h"

namespace kzm {

// Decodes the `size` bytes of JPEG data that `stream` holds from its position into the sink, with
// the libjpeg parameters the codec chooses for these settings: full size, block smoothing as set,
// gray pictures as 236 levels of a palette and, for an 8-bit screen, colour ones as 236 colours.
// Raises EJPEG with the library's message code and text when the data is refused or cannot be
// decoded (rows already handed over stay where they are), and what the sink's Begin raises.
void DecodeJpeg(TStream& stream, uint64_t size, const TDecodeSettings& settings, TPictureSink& sink);

}  // namespace kzm
