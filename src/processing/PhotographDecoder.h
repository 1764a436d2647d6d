#pragma once
// The one place that chooses a photograph's decoder, by the file's content (PhotographFormatOf):
// HEIF and AVIF files go to DecodeHeif, everything else to DecodeJpeg, which refuses what is not
// JPEG. Both feed the same row sinks.
#include <cstdint>

#include "platform/Streams.h"
#include "processing/RowSink.h"

namespace kzm {

// Decodes the `size` bytes of photograph data that `stream` holds from its position into the sink
// (JPEG with the default settings). Raises what the chosen decoder raises.
void DecodePhotograph(TStream& stream, uint64_t size, TRowSink& sink);

}  // namespace kzm
