#pragma once
// Cameras and phones often store a photograph sideways or upside down and record in the EXIF
// orientation tag how it is to be shown. These turn such a picture upright.
#include <cstddef>
#include <cstdint>

#include "platform/Bitmap.h"

namespace kzm {

// The EXIF orientation (1 to 8) of a JPEG file held in memory: the tag 0x0112 of the first
// IFD of the first APP1 "Exif" segment before the frame header. A missing, damaged or
// out-of-range tag gives 1 (stored upright). Every read is bounds-checked.
int ReadExifOrientation(const uint8_t* data, size_t size);

// Turns the picture upright for the given orientation by the exact pixel permutation (mirror,
// rotation by 90, 180 or 270 degrees, transpose, transverse). 1 and unknown values leave it alone.
void OrientBitmap(TBitmap& picture, int orientation);

}  // namespace kzm
