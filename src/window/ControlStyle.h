#pragma once
// Colour and font settings of a control as the layout names them. A control's colour fills its
// background; its font is the window's until the layout sets one of its parts, and heights are
// character heights in device-independent pixels (so 11 and 16 at 96 dpi).
#include <QColor>
#include <QPalette>
#include <QString>

class QWidget;

namespace kzm {

// Fills the control's background with the colour (role: Window for panels and forms, Base for
// text boxes).
void SetControlColor(QWidget& control, const QColor& colour, QPalette::ColorRole role = QPalette::Window);
QColor ControlColor(const QWidget& control, QPalette::ColorRole role = QPalette::Window);

void SetFontName(QWidget& control, const QString& name);
void SetFontHeight(QWidget& control, int pixels);
void SetFontBold(QWidget& control, bool bold);
// The colour of the control's text.
void SetFontColor(QWidget& control, const QColor& colour);

}  // namespace kzm
