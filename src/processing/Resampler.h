#pragma once
#include "platform/Bitmap.h"

namespace kzm {

// Fills destination (whose width and height the caller has set, each at least 1) from source by
// bilinear interpolation in 16.16 fixed point: every destination pixel is made of the four source
// pixels around its sample position. Afterwards both pictures are 24-bit; the source shows the
// same picture as before.
void ResampleBitmap(TBitmap& source, TBitmap& destination);

}  // namespace kzm
