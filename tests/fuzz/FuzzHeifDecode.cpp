// Fuzz target: HEIF bytes -> the HEIF decoder into a whole picture, and the resize job's way (the
// photograph's decoder chosen by its content, rows resampled as they come) on the same bytes.
// Every failure must be one of the program's own exceptions; anything else (a crash, a sanitizer
// report, another exception, a hang) is a finding.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <libheif/heif.h>

#include "FuzzLimits.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "processing/HeifDecoder.h"
#include "processing/PictureSink.h"
#include "processing/Reducer.h"

namespace {

// The primary picture's size as libheif reads it, checked before the decoder runs (FuzzLimits.h):
// pictures within the program's limit but large would only make the fuzzer slow.
bool SmallEnough(const uint8_t* data, size_t size) {
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    bool small = true;
    if (heif_context_read_from_memory_without_copy(context, data, size, nullptr).code == heif_error_Ok &&
        heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok) {
        small = kzm::fuzz::SmallEnough(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
        heif_image_handle_release(handle);
    }
    heif_context_free(context);
    return small;
}

// The job's reduction without the rest of the job: rows to the reducer, which names the few pixels
// it reads.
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
        kzm::DecodeHeif(input, size, kzm::TDecodeSettings{}, sink);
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
