#include "window/Form.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include "window/Application.h"
#include "window/ControlStyle.h"
#include "window/ScreenCentre.h"

namespace kzm {

TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window) {}

QColor TForm::Color() const { return ControlColor(*this); }
void TForm::SetColor(const QColor& colour) { SetControlColor(*this, colour); }
QString TForm::FontName() const { return font().family(); }
void TForm::SetFontName(const QString& name) { kzm::SetFontName(*this, name); }
int TForm::FontHeight() const { return font().pixelSize(); }
void TForm::SetFontHeight(int pixels) { kzm::SetFontHeight(*this, pixels); }

void TForm::SetBorderStyle(TBorderStyle style) {
    borderStyle_ = style;
    if (style == bsDialog) {
        // Title, close box and window menu, nothing else. The window manager draws the frame; a
        // fixed size (set when shown) is what tells it that the window cannot be resized.
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowCloseButtonHint);
    } else {
        setWindowFlags(Qt::Window);
    }
}

void TForm::setVisible(bool visible) {
    if (visible && !shownBefore_) {
        shownBefore_ = true;
        if (borderStyle_ == bsDialog) setFixedSize(size());
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (position_ == poScreenCenter && screen) {
            // Making the native window first lets the platform report the frame where it knows
            // it in advance. An X11 window manager tells the frame's size only after it has
            // framed the window, so there the client area is centred first and the frame once
            // it is known (event()).
            create();
            centredFrame_ = frameGeometry().size();
            move(ScreenCentredPosition(screen->geometry(), centredFrame_));
        }
    }
    QWidget::setVisible(visible);
}

bool TForm::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // A window manager frames the window after it is mapped and moves nothing when it does, so
    // the first paint or activation is where the real frame shows; if it is other than the one
    // centred, the real frame is centred, once.
    const QEvent::Type type = event->type();
    if (centredFrame_.isValid() && (type == QEvent::Paint || type == QEvent::WindowActivate || type == QEvent::Move)) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QSize frame = frameGeometry().size();
        if (screen && frame != centredFrame_) {
            centredFrame_ = QSize();
            move(ScreenCentredPosition(screen->geometry(), frame));
        }
    }
    return handled;
}

void TForm::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted() && Application && Application->MainForm() == this) QCoreApplication::quit();
}

}  // namespace kzm
