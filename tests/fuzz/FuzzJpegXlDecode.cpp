// Fuzz target: JPEG XL bytes -> the JPEG XL decoder, into a whole picture and the resize job's way
// (FuzzDecoding.h).
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <jxl/decode.h>

#include "FuzzDecoding.h"
#include "FuzzLimits.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!SmallEnough(data, size)) return 0;
    kzm::fuzz::DecodeBothWays(kzm::DecodeJpegXl, data, size);
    return 0;
}
