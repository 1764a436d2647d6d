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
// The EXIF orientation (1 to 8) of an EXIF block held on its own, as formats other than JPEG store
// it (a WebP file's EXIF chunk, a PNG file's eXIf chunk): the TIFF structure ("II" or "MM", 42, the
// first IFD) itself, or the same after the "Exif\0\0" that JPEG's APP1 segment and some writers
// keep in front of it. The tag 0x0112 of the first IFD; a missing, damaged or out-of-range tag
// gives 1. Every read is bounds-checked.
int ReadExifBlockOrientation(const uint8_t* data, size_t size);

// Where the upright picture's pixel (x, y) lies in the stored picture of an orientation:
// column x0 + x * xdx + y * xdy, row y0 + x * ydx + y * ydy. Orientations 5 to 8 swap the axes:
// the upright picture is as wide as the stored one is high. 1 and unknown values map to itself.
struct TOrientationMap {
    int x0, y0;    // the stored pixel that shows at the upright (0, 0)
    int xdx, ydx;  // the stored step for x + 1
    int xdy, ydy;  // the stored step for y + 1
};
TOrientationMap OrientationMap(int orientation, int storedWidth, int storedHeight);
inline bool SwapsAxes(int orientation) { return orientation >= 5 && orientation <= 8; }

// Turns the picture upright for the given orientation by the exact pixel permutation (mirror,
// rotation by 90, 180 or 270 degrees, transpose, transverse). 1 and unknown values leave it alone.
void OrientBitmap(TBitmap& picture, int orientation);

}  // namespace kzm
