#pragma once
// What the decoder fuzz targets share: one decoder run on the fuzzer's bytes twice, into a whole
// picture and the resize job's way (rows to the reducer, which names the few pixels it reads), so
// both ways a decoder is driven meet every input. Every failure must be one of the program's own
// exceptions; anything else (a crash, a sanitizer report, another exception, a hang) is a finding.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/Bitmap.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "processing/JpegSettings.h"
#include "processing/PictureSink.h"
#include "processing/Reducer.h"

namespace kzm::fuzz {

// The job's reduction without the rest of the job; a small copy keeps the runs fast.
class ReducingSink : public TPictureSink {
public:
    TRowRequest Begin(const TPictureHeader& picture) override {
        reducer_.emplace(picture, 16, TRowFormat::Bgr, false);
        return reducer_->Request();
    }
    uint8_t* RowTarget(int) noexcept override { return reducer_->RowTarget(); }
    bool RowDone(int) noexcept override {
        reducer_->RowDone();
        return true;
    }

private:
    std::optional<TReducer> reducer_;
};

using DecodeCall = void (*)(TStream&, uint64_t, const TDecodeSettings&, TPictureSink&);

inline void DecodeCatching(DecodeCall decode, const uint8_t* data, size_t size, TPictureSink& sink) {
    TMemoryStream input;
    input.WriteBuffer(data, size);
    input.SetPosition(0);
    try {
        decode(input, size, TDecodeSettings{}, sink);
    } catch (const Exception&) {
    }
}

inline void DecodeBothWays(DecodeCall decode, const uint8_t* data, size_t size) {
    TBitmap picture;
    TBitmapSink whole(picture);
    DecodeCatching(decode, data, size, whole);
    ReducingSink reduced;
    DecodeCatching(decode, data, size, reduced);
}

}  // namespace kzm::fuzz
