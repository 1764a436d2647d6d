// Fuzz target: HEIF bytes -> the HEIF decoder, into a whole picture and the resize job's way
// (FuzzDecoding.h).
#include <cstddef>
#include <cstdint>

#include <libheif/heif.h>

#include "FuzzDecoding.h"
#include "FuzzLimits.h"
#include "processing/HeifDecoder.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!SmallEnough(data, size)) return 0;
    kzm::fuzz::DecodeBothWays(kzm::DecodeHeif, data, size);
    return 0;
}
