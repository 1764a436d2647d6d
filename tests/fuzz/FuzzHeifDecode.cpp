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
#include "processing/Resampler.h"
#include "processing/RowSink.h"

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

// The job's sink without the job: rows to the resampler, which names the few pixels it reads.
class ResamplingSink : public kzm::TRowSink {
public:
    void Start(int width, int height, kzm::TPixelFormat, std::vector<kzm::TPaletteEntry>) override {
        reduced_.SetHeight(16);
        reduced_.SetWidth(width < 16 ? width : 16);
        resampler_.emplace(width, height, 1, reduced_);
    }
    uint8_t* RowTarget(int) override { return resampler_->NextRow(); }
    void RowDone(int) override { resampler_->RowDone(); }
    bool SamplesFewPixels() const override { return true; }
    bool Sampled(const std::vector<bool>*& rows, const std::vector<int>*& columns) const override {
        rows = &resampler_->SampledRows();
        columns = &resampler_->SampledColumns();
        return true;
    }

private:
    kzm::TBitmap reduced_;
    std::optional<kzm::TRowStreamResampler> resampler_;
};

template <class Sink>
void Decode(const uint8_t* data, size_t size, Sink& sink) {
    kzm::TMemoryStream input;
    input.WriteBuffer(data, size);
    input.SetPosition(0);
    try {
        kzm::DecodeHeif(input, size, sink);
    } catch (const kzm::Exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!SmallEnough(data, size)) return 0;
    kzm::TBitmap picture;
    kzm::TBitmapRowSink whole(picture);
    Decode(data, size, whole);
    ResamplingSink reduced;
    Decode(data, size, reduced);
    return 0;
}
