/*
 * Docks a control through a child object that filters the parent's resize events, so the docking
 * is found through the control and dies with it.
 */
#include "window/AlignDock.h"

#include <QEvent>
#include <QWidget>

namespace kzm {

TAlignDock::TAlignDock(QWidget& control, TAlign align) : QObject(&control), control_(control), align_(align) {
    if (QWidget* parent = control.parentWidget()) parent->installEventFilter(this);
    Dock();
}

void TAlignDock::Apply(QWidget& control, TAlign align) {
    // Deleting null does nothing, so an undocked control needs no check.
    delete control.findChild<TAlignDock*>(QString(), Qt::FindDirectChildrenOnly);
    if (align != alNone) new TAlignDock(control, align);
}

TAlignDock::TAlign TAlignDock::Of(const QWidget& control) {
    const auto* dock = control.findChild<TAlignDock*>(QString(), Qt::FindDirectChildrenOnly);
    return dock ? dock->align_ : alNone;
}

bool TAlignDock::eventFilter(QObject* watched, QEvent* event) {
    if (watched == control_.parentWidget() && event->type() == QEvent::Resize) Dock();
    // False lets the parent still receive its own resize.
    return false;
}

void TAlignDock::Dock() {
    const QWidget* parent = control_.parentWidget();
    if (!parent) return;
    const int height = control_.height();
    // At the bottom, a parent 200 high and a control 30 high give top 170.
    const int top = align_ == alTop ? 0 : parent->height() - height;
    control_.setGeometry(0, top, parent->width(), height);
}

}  // namespace kzm
