/*
 * Centres a frame: 800 wide on 1920 starts 560 from the screen's left; 2000 wide starts at 0.
 */
#include "window/ScreenCentre.h"

#include <algorithm>

namespace kzm {

QPoint ScreenCentredPosition(const QRect& screen, const QSize& frameSize) {
    const int left = std::max(0, (screen.width() - frameSize.width()) / 2);
    const int top = std::max(0, (screen.height() - frameSize.height()) / 2);
    return screen.topLeft() + QPoint(left, top);
}

}  // namespace kzm
