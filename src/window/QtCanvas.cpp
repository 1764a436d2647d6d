/*
 * Draws a bitmap scaled to a rectangle through the painter; an empty picture or rectangle draws
 * nothing.
 */
#include "window/QtCanvas.h"

#include "window/BitmapImage.h"

namespace kzm {

void TQtCanvas::StretchDraw(const TRect& rect, const TBitmap& picture) {
    if (picture.Empty() || rect.Width() <= 0 || rect.Height() <= 0) return;
    painter_.drawImage(QRect(rect.left, rect.top, rect.Width(), rect.Height()), BitmapToImage(picture));
}

}  // namespace kzm
