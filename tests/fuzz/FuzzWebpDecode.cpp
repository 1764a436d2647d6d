// Fuzz target: WebP bytes -> the WebP decoder, into a whole picture and the resize job's way
// (FuzzDecoding.h).
#include <cstddef>
#include <cstdint>

#include <webp/decode.h>

#include "FuzzDecoding.h"
#include "FuzzLimits.h"
#include "processing/WebpDecoder.h"

namespace {

// The picture's size as libwebp reads it from the file's start (the canvas of an extended file),
// checked before the decoder runs (FuzzLimits.h).
bool SmallEnough(const uint8_t* data, size_t size) {
    int width = 0, height = 0;
    if (!WebPGetInfo(data, size, &width, &height)) return true;
    return kzm::fuzz::SmallEnough(width, height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!SmallEnough(data, size)) return 0;
    kzm::fuzz::DecodeBothWays(kzm::DecodeWebP, data, size);
    return 0;
}
