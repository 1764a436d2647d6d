#pragma once
// Decoding: the one way compressed JPEG bytes become rows of pixels, for the resize job (a file read
// a block at a time, each row resampled as it comes), for LoadJpegFile and for TJPEGImage (the whole
// picture kept). The library reads the bytes through JpegStreamSource; the rows go to a sink, with
// the EXIF orientation and the ICC profile read from the header's segments.
#include <cstdint>

#include "platform/Streams.h"
#include "processing/RowSink.h"

namespace kzm {

struct TJPEGSettings;

// Decodes the `size` bytes of JPEG data that `stream` holds from its position into the sink, with
// these settings (the libjpeg parameters the codec chooses for them). Raises EJPEG with the
// library's message code when the data is refused or cannot be decoded (rows already handed over
// stay where they are), EStreamError when the data is larger than any photograph.
void DecodeJpeg(TStream& stream, uint64_t size, const TJPEGSettings& settings, TRowSink& sink);

}  // namespace kzm
