#include "window/BusyWindow.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QEvent>

#include "window/MainForm.h"

namespace kzm {
namespace {

bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::NonClientAreaMouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::DragLeave:
        case QEvent::Drop:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
    }
}

}  // namespace

TBusyWindow::TBusyWindow(TForm1& form) : form_(form) {
    form_.SetBusy(true);
    QCoreApplication::instance()->installEventFilter(this);
}

TBusyWindow::~TBusyWindow() {
    // Input the toolkit has received since the loop's last turn is delivered now, into the filter.
    QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(this);
    form_.SetBusy(false);
}

void TBusyWindow::WaitUntil(const std::function<bool()>& ready) {
    // Even when the answer is ready at once, the window gets a turn.
    QCoreApplication::processEvents();
    while (!ready()) loop_.exec();
}

void TBusyWindow::Wake() { QMetaObject::invokeMethod(&loop_, &QEventLoop::quit, Qt::QueuedConnection); }

bool TBusyWindow::eventFilter(QObject* watched, QEvent* event) {
    if (!IsUserInput(event->type())) return QObject::eventFilter(watched, event);
    // A drag over the window is told that nothing may be dropped here.
    if (event->type() == QEvent::Drop || event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)
        static_cast<QDropEvent*>(event)->setDropAction(Qt::IgnoreAction);
    event->ignore();
    return true;
}

}  // namespace kzm
