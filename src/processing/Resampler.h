#pragma once
#include "platform/Bitmap.h"

namespace kzm {

// Fills destination (whose width and height the caller has set, each at least 1) from source by
// bilinear interpolation in 16.16 fixed point: every destination pixel is made of the four source
// pixels around its sample position. Afterwards both pictures are 24-bit; the source shows the
// same picture as before.
void ResampleBitmap(TBitmap& source, TBitmap& destination);

// The same as turning the source upright with OrientBitmap(orientation) and then calling
// ResampleBitmap, byte for byte, without making the upright full-size picture: the resampler reads
// the stored picture through the orientation's pixel map. The destination has the upright
// picture's proportions. The source is left as stored (in the 24-bit format).
void ResampleOrientedBitmap(TBitmap& source, int orientation, TBitmap& destination);

}  // namespace kzm
