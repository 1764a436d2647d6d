/*
 * Runs a photograph through decoding, reduction and colour conversion without encoding it: the
 * decoder hands rows to ReducingSink, which feeds a TReducer, and ReducedPicture then converts the
 * finished rows to sRGB and copies them into a bitmap.
 */
#include "support/ReducedPicture.h"

#include <cstring>
#include <optional>

#include "platform/Streams.h"
#include "processing/CopyColour.h"
#include "processing/PhotographDecoder.h"
#include "processing/Reducer.h"

namespace kzm::test {
namespace {

class ReducingSink : public TPictureSink {
public:
    explicit ReducingSink(int targetHeight) : targetHeight_(targetHeight) {}
    TRowRequest Begin(const TPictureHeader& picture) override {
        if (!TReducer::IsTaller(picture, targetHeight_)) {
            // A picture that is not taller gets no reducer; this scratch row, with 4 bytes for
            // each pixel, still gives RowTarget somewhere to point.
            idle_.resize(static_cast<size_t>(picture.width) * 4);
            return {};
        }
        colour.emplace(picture);
        // The colour step has to exist first, because it decides the pixel format the reducer is
        // set up with.
        reducer.emplace(picture, targetHeight_, colour->ReducedFormat(), false);
        return reducer->Request();
    }
    uint8_t* RowTarget(int) noexcept override { return reducer ? reducer->RowTarget() : idle_.data(); }
    bool RowDone(int) noexcept override {
        if (reducer) reducer->RowDone();
        return true;
    }
    std::optional<TCopyColour> colour;
    std::optional<TReducer> reducer;

private:
    int targetHeight_;
    std::vector<uint8_t> idle_;
};

}  // namespace

TBitmap ReducedPicture(const std::string& path, int targetHeight, const TDecodeSettings& decoding) {
    TFileStream file(path, TFileMode::OpenReadShareDenyWrite);
    ReducingSink sink(targetHeight);
    DecodePhotograph(file, file.Size(), decoding, sink);
    TBitmap picture;
    if (!sink.reducer) return picture;
    picture.SetHeight(sink.reducer->Height());
    picture.SetWidth(sink.reducer->Width());
    for (int y = 0; y < picture.Height(); ++y)
        std::memcpy(picture.ScanLine(y), sink.colour->ToSrgb(sink.reducer->Row(y), picture.Width()),
                    static_cast<size_t>(picture.Width()) * 3);
    return picture;
}

}  // namespace kzm::test
