/*
 * Builds a focusless widget that paints its own background; its colour is kept through the shared
 * control-style helpers.
 */
#include "window/Panel.h"

#include "window/ControlStyle.h"

namespace kzm {

TPanel::TPanel(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
}

QColor TPanel::Color() const { return ControlColor(*this); }

void TPanel::SetColor(const QColor& colour) { SetControlColor(*this, colour); }

}  // namespace kzm
