#pragma once
// Where a window is put to be centred on a screen.
#include <QPoint>
#include <QRect>
#include <QSize>

namespace kzm {

// The top-left corner for an outer window rectangle (frame included) of frameSize: half the
// difference of the sizes on each axis, truncated toward zero, and never left of or above the
// screen's own edge, so that a window larger than the screen keeps its title bar reachable.
QPoint ScreenCentredPosition(const QRect& screen, const QSize& frameSize);

}  // namespace kzm
