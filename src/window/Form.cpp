#include "window/Form.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QWindow>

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

namespace {

// How long the centring watches the frame. An X11 window manager frames a window some time after
// it is mapped (longer on a busy machine) and tells the frame's size only then, perhaps in steps;
// until the frame has stayed centred with the same margins for kSettledMs, the window is centred
// again at each change. Without a window manager the frame is the window itself and never
// changes; the watch then ends after kUnframedMs. The watch's ticks are cheap: a few geometry
// reads, no painting.
constexpr int kTickMs = 25;
constexpr int kSettledMs = 750;
constexpr int kUnframedMs = 3000;
constexpr int kLongestMs = 10000;

// Margins a window manager's frame can have; anything else is a frame still being built.
bool PlausibleMargins(const QMargins& margins, const QSize& client) {
    return margins.left() >= 0 && margins.top() >= 0 && margins.right() >= 0 && margins.bottom() >= 0 &&
           margins.left() + margins.right() < client.width() && margins.top() + margins.bottom() < client.height();
}

}  // namespace

void TForm::setVisible(bool visible) {
    if (visible && !shownBefore_) {
        shownBefore_ = true;
        if (borderStyle_ == bsDialog) setFixedSize(size());
        const QScreen* screen = QGuiApplication::primaryScreen();
        // A Wayland compositor places every window itself; a program cannot.
        const bool placeable = !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
        if (position_ == poScreenCenter && screen && placeable) {
            // Making the native window first lets the platform report the frame where it knows
            // it in advance. Where it does not (X11, whose window manager frames the window after
            // it is mapped), the client area is centred now and the frame once it is known.
            create();
            move(ScreenCentredPosition(screen->geometry(), frameGeometry().size()));
            placing_.setInterval(kTickMs);
            connect(&placing_, &QTimer::timeout, this, &TForm::KeepCentred, Qt::UniqueConnection);
            placing_.start();
            placingSince_.start();
            centredSince_.invalidate();
        }
    }
    QWidget::setVisible(visible);
}

void TForm::KeepCentred() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QWindow* native = windowHandle();
    if (!screen || !native || !isVisible()) {
        if (placingSince_.hasExpired(kLongestMs)) placing_.stop();
        return;
    }
    const QMargins margins = native->frameMargins();
    const QSize client = size();
    if (!PlausibleMargins(margins, client)) return;  // a frame in the making: wait for the real one
    const QPoint frameTarget = ScreenCentredPosition(screen->geometry(), client.grownBy(margins));
    const QPoint clientTarget = frameTarget + QPoint(margins.left(), margins.top());
    if (native->position() != clientTarget) {
        // The client area is put where it must be inside the centred frame; the window manager
        // keeps it there and builds the frame around it.
        centredSince_.invalidate();
        windowHandle()->setPosition(clientTarget);
        return;
    }
    if (!centredSince_.isValid() || margins != centredMargins_) {
        centredSince_.start();
        centredMargins_ = margins;
    }
    const bool framed = margins != QMargins();
    if (centredSince_.hasExpired(kSettledMs) && (framed || placingSince_.hasExpired(kUnframedMs))) placing_.stop();
    if (placingSince_.hasExpired(kLongestMs)) placing_.stop();
}

bool TForm::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The frame's arrival shows as a move, a paint or an activation: centre at once rather than
    // at the next tick.
    const QEvent::Type type = event->type();
    if (Placing() && (type == QEvent::Paint || type == QEvent::WindowActivate || type == QEvent::Move)) KeepCentred();
    return handled;
}

void RefuseLargerStates(QWidget& window, QEvent* event) {
    if (event->type() != QEvent::WindowStateChange) return;
    if (!(window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) return;
    // Queued: the window system is still telling the toolkit about the state it asked for.
    QMetaObject::invokeMethod(
        &window,
        [target = QPointer<QWidget>(&window)] {
            if (target) target->setWindowState(target->windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
        },
        Qt::QueuedConnection);
}

void TForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (borderStyle_ == bsDialog) RefuseLargerStates(*this, event);
}

void TForm::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted() && Application && Application->MainForm() == this) QCoreApplication::quit();
}

}  // namespace kzm
