// Fuzz target: JPEG bytes -> header read, decode (24-bit and 8-bit output), encode of the picture.
// Every failure must be one of the program's own exceptions; anything else (a crash, a sanitizer
// report, another exception, a hang) is a finding.
#include <cstddef>
#include <cstdint>

#include "FuzzLimits.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "processing/JpegImage.h"

namespace {

void DecodeAndEncode(const uint8_t* data, size_t size, kzm::TJPEGPixelFormat depth) {
    kzm::TMemoryStream input;
    input.WriteBuffer(data, size);
    input.SetPosition(0);
    kzm::TJPEGImage jpeg;
    jpeg.Settings().OutputDepth = depth;
    jpeg.ReadFromStream(input);
    if (!kzm::fuzz::SmallEnough(jpeg.PixelWidth(), jpeg.PixelHeight())) return;
    kzm::TBitmap picture;
    jpeg.CopyToBitmap(picture);

    kzm::TJPEGImage copy;
    copy.CopyFromBitmap(picture);
    copy.SetQuality(100);
    kzm::TMemoryStream output;
    copy.WriteToStream(output);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        DecodeAndEncode(data, size, kzm::TJPEGPixelFormat::Depth24);
    } catch (const kzm::Exception&) {
    }
    try {
        DecodeAndEncode(data, size, kzm::TJPEGPixelFormat::Depth8);
    } catch (const kzm::Exception&) {
    }
    return 0;
}
