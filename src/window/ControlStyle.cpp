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
