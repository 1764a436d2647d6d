#include "window/StatusBar.h"

#include <QApplication>

#include "window/ControlStyle.h"

namespace kzm {

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    setFocusPolicy(Qt::NoFocus);
    SetControlColor(*this, QApplication::palette(this).color(QPalette::Button));
    // The system's status-bar font, not the window's: every part is set so that none of the
    // window's font is inherited.
    const QFont system = QApplication::font(this);
    QFont own(system.family());
    own.setPointSizeF(system.pointSizeF());
    own.setWeight(system.weight());
    own.setItalic(system.italic());
    setFont(own);
}

void TStatusBar::SetSimpleText(const QString& text) {
    if (text == currentMessage()) return;
    showMessage(text);
    repaint();
}

}  // namespace kzm
