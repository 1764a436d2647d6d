// Fuzz target: the EXIF orientation reader on arbitrary bytes, then turning a small picture by
// what it found. The reader must stay inside the bytes and give 1 to 8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/Bitmap.h"
#include "processing/Orientation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int orientation = kzm::ReadExifOrientation(data, size);
    if (orientation < 1 || orientation > 8) std::abort();

    kzm::TBitmap picture;
    picture.SetPixelFormat(kzm::TPixelFormat::pf24bit);
    picture.SetSize(3, 2);
    kzm::OrientBitmap(picture, orientation);
    const bool turned = orientation >= 5;
    if (picture.Width() != (turned ? 2 : 3) || picture.Height() != (turned ? 3 : 2)) std::abort();
    return 0;
}
