#pragma once
// The one place that chooses a photograph's decoder: by the file's content (PhotographFormatOf),
// never by its name. Every decoder speaks the same handshake (PictureSink.h).
#include <cstdint>

#include "platform/Streams.h"
#include "processing/JpegSettings.h"
#include "processing/PictureSink.h"

namespace kzm {

// Decodes the `size` bytes of photograph data that `stream` holds from its position into the sink.
// Raises EInvalidGraphic (too large) for a file beyond the file-size limit before reading it,
// EInvalidGraphic (not a photograph) for content no decoder takes, and what the chosen decoder
// raises.
void DecodePhotograph(TStream& stream, uint64_t size, const TDecodeSettings& settings, TPictureSink& sink);

}  // namespace kzm
