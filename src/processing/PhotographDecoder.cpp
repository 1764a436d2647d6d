#include "processing/PhotographDecoder.h"

#include <algorithm>

#include "platform/PhotographFormat.h"
#include "processing/HeifDecoder.h"
#include "processing/JpegDecoder.h"
#include "processing/JpegSettings.h"

namespace kzm {

void DecodePhotograph(TStream& stream, uint64_t size, TRowSink& sink) {
    const uint64_t start = stream.Position();
    uint8_t probe[kPhotographFormatProbeBytes];
    const size_t probed = stream.Read(probe, static_cast<size_t>(std::min<uint64_t>(size, sizeof probe)));
    stream.SetPosition(start);
    if (PhotographFormatOf(probe, probed) == TPhotographFormat::Heif) {
        DecodeHeif(stream, size, sink);
        return;
    }
    DecodeJpeg(stream, size, DefaultJPEGSettings, sink);
}

}  // namespace kzm
