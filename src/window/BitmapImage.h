#pragma once
// Conversions between the processing's TBitmap and the toolkit's QImage.
#include <QImage>

#include "platform/Bitmap.h"

namespace kzm {

// The picture as a QImage of the same size and look (24-bit, or 8-bit with its palette).
QImage BitmapToImage(const TBitmap& picture);
// A 24-bit TBitmap of the image's size and look.
TBitmap ImageToBitmap(const QImage& image);

}  // namespace kzm
