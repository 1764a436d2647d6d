// Fuzz target: TIFF bytes -> the TIFF decoder into a whole picture, and into the job's reduction (rows
// resampled as they come, only the pixels the resampler reads converted). Every failure must be one
// of the program's own exceptions; anything else (a crash, a sanitizer report, another exception,
// a hang) is a finding.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "FuzzLimits.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "processing/TiffDecoder.h"
#include "processing/PictureSink.h"
#include "processing/Reducer.h"

namespace {

// Pictures within the program's limit but large would only make the fuzzer slow (FuzzLimits.h):
// they are turned away when the decoder announces them, before a sink allocates for them.
void CheckSmall(const kzm::TPictureHeader& picture) {
    if (!kzm::fuzz::SmallEnough(picture.width, picture.height)) throw kzm::Exception("larger than the fuzzer reads");
}

class WholeSink : public kzm::TPictureSink {
public:
    kzm::TRowRequest Begin(const kzm::TPictureHeader& picture) override {
        CheckSmall(picture);
        return whole_.Begin(picture);
    }
    uint8_t* RowTarget(int y) noexcept override { return whole_.RowTarget(y); }
    bool RowDone(int y) noexcept override { return whole_.RowDone(y); }

private:
    kzm::TBitmap picture_;
    kzm::TBitmapSink whole_{picture_};
};

// The job's reduction without the rest of the job, in inks where the picture has them, as the job
// reduces a CMYK photograph whose profile converts it.
class ReducingSink : public kzm::TPictureSink {
public:
    kzm::TRowRequest Begin(const kzm::TPictureHeader& picture) override {
        CheckSmall(picture);
        // As the job: a picture no taller than the copy is read to its end without a row kept.
        if (!kzm::TReducer::IsTaller(picture, 16)) {
            idle_.resize(static_cast<size_t>(picture.width) * 4);
            return {kzm::TRowFormat::Bgr, &noRows_, &noColumns_};
        }
        const bool inks = picture.colours == kzm::TStoredColours::Inks || picture.colours == kzm::TStoredColours::InvertedInks;
        reducer_.emplace(picture, 16, inks ? kzm::TRowFormat::Inks : kzm::TRowFormat::Bgr, false);
        return reducer_->Request();
    }
    uint8_t* RowTarget(int) noexcept override { return reducer_ ? reducer_->RowTarget() : idle_.data(); }
    bool RowDone(int) noexcept override {
        if (reducer_) reducer_->RowDone();
        return true;
    }

private:
    std::optional<kzm::TReducer> reducer_;
    std::vector<uint8_t> idle_;
    const std::vector<bool> noRows_{};
    const std::vector<int> noColumns_{};
};

void Decode(const uint8_t* data, size_t size, kzm::TPictureSink& sink) {
    kzm::TMemoryStream input;
    input.WriteBuffer(data, size);
    input.SetPosition(0);
    try {
        kzm::DecodeTiff(input, size, kzm::TDecodeSettings{}, sink);
    } catch (const kzm::Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WholeSink whole;
    Decode(data, size, whole);
    ReducingSink reduced;
    Decode(data, size, reduced);
    return 0;
}
