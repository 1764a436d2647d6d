// Fuzz target: JPEG XL bytes -> the JPEG XL decoder into a whole picture, and the resize job's way (rows
// to the resampler, which names the few pixels it reads) on the same bytes. Every failure must be
// one of the program's own exceptions; anything else (a crash, a sanitizer report, another
// exception, a hang) is a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include <jxl/decode.h>

#include "FuzzLimits.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "processing/PictureSink.h"
#include "processing/Reducer.h"
#include "processing/JpegXlDecoder.h"

namespace {

// The picture's size as libjxl reads it from the header, checked before the decoder runs
// (FuzzLimits.h).
bool SmallEnough(const uint8_t* data, size_t size) {
    JxlDecoder* decoder = JxlDecoderCreate(nullptr);
    JxlDecoderSubscribeEvents(decoder, JXL_DEC_BASIC_INFO);
    JxlDecoderSetInput(decoder, data, size);
    JxlDecoderCloseInput(decoder);
    bool small = true;
    JxlBasicInfo info;
    if (JxlDecoderProcessInput(decoder) == JXL_DEC_BASIC_INFO && JxlDecoderGetBasicInfo(decoder, &info) == JXL_DEC_SUCCESS)
        small = kzm::fuzz::SmallEnough(static_cast<int>(std::min<uint32_t>(info.xsize, 1u << 30)),
                                       static_cast<int>(std::min<uint32_t>(info.ysize, 1u << 30)));
    JxlDecoderDestroy(decoder);
    return small;
}

class ReducingSink : public kzm::TPictureSink {
public:
    kzm::TRowRequest Begin(const kzm::TPictureHeader& picture) override {
        reducer_.emplace(picture, 16, kzm::TRowFormat::Bgr, false);
        return reducer_->Request();
    }
    uint8_t* RowTarget(int) noexcept override { return reducer_->RowTarget(); }
    bool RowDone(int) noexcept override {
        reducer_->RowDone();
        return true;
    }

private:
    std::optional<kzm::TReducer> reducer_;
};

template <class Sink>
void Decode(const uint8_t* data, size_t size, Sink& sink) {
    kzm::TMemoryStream input;
    input.WriteBuffer(data, size);
    input.SetPosition(0);
    try {
        kzm::DecodeJpegXl(input, size, kzm::TDecodeSettings{}, sink);
    } catch (const kzm::Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!SmallEnough(data, size)) return 0;
    kzm::TBitmap picture;
    kzm::TBitmapSink whole(picture);
    Decode(data, size, whole);
    ReducingSink reduced;
    Decode(data, size, reduced);
    return 0;
}
