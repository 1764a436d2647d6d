/*
 * Chooses the decoder from the first bytes of the stream and leaves the rest of the work to it.
 * The size limit is checked first; then a short probe is read, the stream is put back, and the
 * table of formats and functions is searched for the format the probe gave. The chosen decoder
 * receives the stream, settings and sink unchanged, and what it raises passes through.
 */
#include "processing/PhotographDecoder.h"

#include <algorithm>
#include <array>

#include "platform/Exceptions.h"
#include "platform/PhotographFormat.h"
#include "processing/HeifDecoder.h"
#include "processing/JpegDecoder.h"
#include "processing/JpegXlDecoder.h"
#include "processing/PhotographLimits.h"
#include "processing/PngDecoder.h"
#include "processing/TiffDecoder.h"
#include "processing/WebpDecoder.h"

namespace kzm {
namespace {

using TDecode = void (*)(TStream& stream, uint64_t size, const TDecodeSettings& settings, TPictureSink& sink);

struct TDecoderEntry {
    TPhotographFormat format;
    TDecode decode;
};

// Each format's decoder, a file of its own.
constexpr std::array kDecoders = {
    TDecoderEntry{TPhotographFormat::Jpeg, DecodeJpeg},
    TDecoderEntry{TPhotographFormat::Heif, DecodeHeif},
    TDecoderEntry{TPhotographFormat::Tiff, DecodeTiff},
    TDecoderEntry{TPhotographFormat::Png, DecodePng},
    TDecoderEntry{TPhotographFormat::WebP, DecodeWebP},
    TDecoderEntry{TPhotographFormat::JpegXl, DecodeJpegXl},
};

}  // namespace

void DecodePhotograph(TStream& stream, uint64_t size, const TDecodeSettings& settings, TPictureSink& sink) {
    // A file this large is no photograph: refused before a byte is read.
    CheckFileSize(size);
    const uint64_t start = stream.Position();
    uint8_t probe[kPhotographFormatProbeBytes];
    // Capped at size, so a photograph shorter than the probe does not draw in bytes that follow it
    // in the stream.
    const size_t probed = stream.Read(probe, static_cast<size_t>(std::min<uint64_t>(size, sizeof probe)));
    // Back to the caller's position, which need not be 0: the decoder must meet the photograph
    // from its first byte.
    stream.SetPosition(start);
    const TPhotographFormat format = PhotographFormatOf(probe, probed);
    for (const TDecoderEntry& entry : kDecoders)
        if (entry.format == format) return entry.decode(stream, size, settings, sink);
    throw EInvalidGraphic("not a photograph", EInvalidGraphic::TFault::NotAPhotograph);
}

}  // namespace kzm
