#pragma once
// The drawing surface that pictures draw on, over the toolkit's painter.
#include <QPainter>

#include "platform/Graphics.h"

namespace kzm {

class TQtCanvas : public TCanvas {
public:
    explicit TQtCanvas(QPainter& painter) : painter_(painter) {}
    void StretchDraw(const TRect& rect, const TBitmap& picture) override;

private:
    QPainter& painter_;
};

}  // namespace kzm
