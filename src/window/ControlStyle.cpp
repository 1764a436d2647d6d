#include "window/ControlStyle.h"

#include <QFont>
#include <QWidget>

namespace kzm {

void SetControlColor(QWidget& control, const QColor& colour, QPalette::ColorRole role) {
    QPalette palette = control.palette();
    palette.setColor(role, colour);
    control.setPalette(palette);
    if (role == QPalette::Window) control.setAutoFillBackground(true);
}

QColor ControlColor(const QWidget& control, QPalette::ColorRole role) { return control.palette().color(role); }

void SetFontName(QWidget& control, const QString& name) {
    QFont font = control.font();
    font.setFamilies({name});
    // Full hinting snaps every glyph to whole pixels, as the desktop the layout was measured on
    // draws small text; with it the metric-compatible stand-in for Arial measures each text as
    // the layout's sizes expect (without it, "Step 1..." is a pixel too wide for its label).
    font.setHintingPreference(QFont::PreferFullHinting);
    control.setFont(font);
}

void SetFontHeight(QWidget& control, int pixels) {
    QFont font = control.font();
    font.setPixelSize(pixels);
    control.setFont(font);
}

void SetFontBold(QWidget& control, bool bold) {
    QFont font = control.font();
    font.setBold(bold);
    control.setFont(font);
}

void SetFontColor(QWidget& control, const QColor& colour) {
    QPalette palette = control.palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    control.setPalette(palette);
}

}  // namespace kzm
