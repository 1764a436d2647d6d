#include "processing/WebpDecoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/Exceptions.h"
#include "platform/LargeMemory.h"
#include "processing/DrainedBuffer.h"
#include "processing/PhotographLimits.h"
#include "processing/PixelRows.h"
#include "processing/WebpContainer.h"
#include "processing/WebpLibrary.h"

namespace kzm {
namespace {

const TWebpLibrary& Webp() { return *WebpLibrary(); }

[[noreturn]] void Fail(const std::string& detail, EInvalidGraphic::TFault fault = EInvalidGraphic::TFault::Damaged) {
    throw EInvalidGraphic("WebP error: " + detail, fault, detail);
}

std::string StatusText(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
        case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
        case VP8_STATUS_BITSTREAM_ERROR: return "the coded picture is damaged";
        case VP8_STATUS_UNSUPPORTED_FEATURE: return "a feature this libwebp does not read";
        case VP8_STATUS_NOT_ENOUGH_DATA: return "the file ends early";
        default: return "decoding failed";
    }
}

[[noreturn]] void FailWith(VP8StatusCode status) {
    Fail(StatusText(status), status == VP8_STATUS_OUT_OF_MEMORY ? EInvalidGraphic::TFault::OutOfMemory
                                                                  : EInvalidGraphic::TFault::Damaged);
}

struct DecoderDeleter {
    void operator()(WebPIDecoder* decoder) const { Webp().IDelete(decoder); }
};

// The coded data is read in blocks of this size, each handed to libwebp as it comes, and the rows
// it finishes handed on between blocks: the rows one block makes are what is held at most (about
// 170 rows, 2 MB, of a 12 MP lossy picture at quality 90).
constexpr size_t kBlockBytes = 64u << 10;


// The coded picture's own size and whether it carries transparency, from the head of its VP8 or
// VP8L chunk.
WebPBitstreamFeatures CodedFeatures(TStream& stream, uint64_t base, uint64_t size, uint64_t imageChunk) {
    uint8_t head[64];
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(sizeof head, size - std::min(size, imageChunk)));
    stream.SetPosition(base + imageChunk);
    size_t got = 0;
    while (got < wanted) {
        const size_t read = stream.Read(head + got, wanted - got);
        if (read == 0) break;
        got += read;
    }
    WebPBitstreamFeatures features{};
    const VP8StatusCode status = Webp().GetFeaturesInternal(head, got, &features, WEBP_DECODER_ABI_VERSION);
    if (status != VP8_STATUS_OK) FailWith(status);
    return features;
}

// Hands the rows of the canvas [from, to) to the sink, those of the frame converted from the
// decoded rows (3 bytes a pixel blue, green, red, or 4 red, green, blue, alpha), the rest of the
// canvas white, as a transparent canvas shows on white. False when the sink wants no more.
class TRowHandOver {
public:
    TRowHandOver(TPictureSink& sink, const TRowRequest& request, const TWebpLayout& layout, int width, bool alpha)
        : sink_(sink), request_(request), layout_(layout), width_(width), alpha_(alpha) {}

    bool Rows(const uint8_t* decoded, size_t stride, int from, int to) {
        for (int y = from; y < to; ++y) {
            uint8_t* target = sink_.RowTarget(y);
            if (RowRequested(request_, y)) Convert(decoded, stride, y, target);
            if (!sink_.RowDone(y)) return false;
        }
        return true;
    }

private:
    void Convert(const uint8_t* decoded, size_t stride, int y, uint8_t* target) const {
        const int frameRow = y - layout_.frameY;
        const bool whole = layout_.frameX == 0 && layout_.frameWidth == width_;
        if (!whole || frameRow < 0 || frameRow >= layout_.frameHeight) std::memset(target, 255, static_cast<size_t>(width_) * 3);
        if (frameRow < 0 || frameRow >= layout_.frameHeight) return;
        const uint8_t* row = decoded + stride * static_cast<size_t>(frameRow);
        uint8_t* out = target + static_cast<size_t>(layout_.frameX) * 3;
        if (alpha_)
            RgbToBgr(row, true, false, layout_.frameWidth, whole ? request_.columns : nullptr, out);
        else
            std::memcpy(out, row, static_cast<size_t>(layout_.frameWidth) * 3);
    }

    TPictureSink& sink_;
    const TRowRequest& request_;
    const TWebpLayout& layout_;
    const int width_;
    const bool alpha_;
};

}  // namespace

void DecodeWebP(TStream& stream, uint64_t size, const TDecodeSettings&, TPictureSink& sink) {
    if (WebpLibrary() == nullptr) throw EDecoderMissing("WebP", kWebpPackage);
    const uint64_t base = stream.Position();
    TWebpLayout layout = ReadWebpLayout(stream, size);
    const WebPBitstreamFeatures coded = CodedFeatures(stream, base, size, layout.imageChunk);
    if (!layout.animated) {
        // A still picture's canvas is the coded picture; libwebp refuses one that says otherwise.
        if (layout.extended && (coded.width != layout.canvasWidth || coded.height != layout.canvasHeight))
            Fail("the picture's size differs from the canvas");
        layout.canvasWidth = layout.frameWidth = coded.width;
        layout.canvasHeight = layout.frameHeight = coded.height;
    } else if (coded.width != layout.frameWidth || coded.height != layout.frameHeight) {
        Fail("the first frame's size differs from its picture's");
    }
    CheckPictureSize(static_cast<uint64_t>(std::max(layout.canvasWidth, 0)), static_cast<uint64_t>(std::max(layout.canvasHeight, 0)),
                     "WebP error: the picture is larger than any photograph");
    // Transparency as any part of the file announces it; a frame smaller than the canvas leaves
    // the rest of it transparent, which the hand-over lays on white itself.
    const bool alpha = coded.has_alpha != 0 || layout.alphaChunk || (layout.alphaFlag && !layout.animated);

    TPictureHeader header;
    header.width = layout.canvasWidth;
    header.height = layout.canvasHeight;
    header.colours = TStoredColours::Colour;
    header.orientation = layout.orientation;
    header.iccProfile = std::move(layout.iccProfile);
    const TRowRequest request = sink.Begin(header);
    if (request.format != TRowFormat::Bgr) throw std::logic_error("a WebP picture comes only as blue, green, red");

    // libwebp writes straight into this buffer, blue, green, red where there is no transparency to
    // lay on white; the rows the sink has taken are given back as the decoding goes on.
    const size_t bytesPerPixel = alpha ? 4 : 3;
    const size_t stride = static_cast<size_t>(layout.frameWidth) * bytesPerPixel;
    TDrainedBuffer rows(stride * static_cast<size_t>(layout.frameHeight));
    const std::unique_ptr<WebPIDecoder, DecoderDeleter> decoder(
        Webp().INewRGB(alpha ? MODE_RGBA : MODE_BGR, rows.Data(), rows.Size(), static_cast<int>(stride)));
    if (!decoder) Fail("out of memory", EInvalidGraphic::TFault::OutOfMemory);

    TRowHandOver handOver(sink, request, layout, layout.canvasWidth, alpha);
    // Canvas rows above the frame are white and come first.
    if (!handOver.Rows(rows.Data(), stride, 0, layout.frameY)) return;
    // libwebp refers back to all the coded data (a lossy picture's partitions, a lossless one's
    // backward references), so it is read once into one place that never moves, reserved for the
    // whole data and made present only as it is filled.
    const TLargeBlock data(static_cast<size_t>(layout.codedSize));
    stream.SetPosition(base + layout.codedStart);
    int handed = 0;
    VP8StatusCode status = VP8_STATUS_SUSPENDED;
    for (uint64_t given = 0; status == VP8_STATUS_SUSPENDED && given < layout.codedSize;) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(kBlockBytes, layout.codedSize - given));
        const size_t got = stream.Read(data.Data() + given, count);
        if (got == 0) break;
        given += got;
        // The data so far, from its start: libwebp takes what it has not seen yet, in place.
        status = Webp().IUpdate(decoder.get(), data.Data(), static_cast<size_t>(given));
        int lastY = 0, width = 0, height = 0, rowStride = 0;
        // Until libwebp has read the coded picture's header it reports no size and no rows.
        if (Webp().IDecGetRGB(decoder.get(), &lastY, &width, &height, &rowStride) == nullptr || width == 0) continue;
        if (width != layout.frameWidth || height != layout.frameHeight || lastY > height)
            Fail("the decoded picture differs from its header");
        if (!handOver.Rows(rows.Data(), stride, layout.frameY + handed, layout.frameY + lastY)) return;
        handed = lastY;
        rows.Drain(stride * static_cast<size_t>(handed));
    }
    if (status == VP8_STATUS_SUSPENDED) Fail("the file ends early");
    if (status != VP8_STATUS_OK) FailWith(status);
    if (handed != layout.frameHeight) Fail("the picture ends early");
    handOver.Rows(rows.Data(), stride, layout.frameY + layout.frameHeight, layout.canvasHeight);
}

}  // namespace kzm
