// Files and folders dropped on the main window.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QSysInfo>
#include <QUrl>
#include <QWindow>

#include "window/MainForm.h"

namespace kzm {
namespace {

// True when a file URL's host is this computer: none, "localhost" (RFC 8089) or the computer's own
// host name, in any case.
bool IsThisComputer(const QString& host) {
    return host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

// The local paths of the URLs a drag carries. Only file URLs of this computer count: a picture
// dragged from a web page or a network location's address would need the network, which the
// program never uses, so such URLs are refused and nothing is fetched. The path is the URL's path
// whatever host named this computer (QUrl would make "file://localhost/a.jpg" the network path
// "//localhost/a.jpg").
std::vector<std::string> LocalPaths(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile() || !IsThisComputer(url.host())) continue;
        const QString path = url.path(QUrl::FullyDecoded);
        if (path.isEmpty()) continue;
        paths.push_back(QFile::encodeName(path).toStdString());
    }
    return paths;
}

// Accepts the drag when the window takes input, it carries local files and the source lets them be
// copied, always as a copy of the paths, whatever the source proposes: the program never moves or
// links anything, and after a move the source would delete the photographs. A drag that offers only
// a move or a link (a file manager offers nothing else while Shift, or Ctrl+Shift, is held) is
// refused: the answer can only be an action the source offered. Returns whether it accepted.
bool TakeDrag(const TForm1& form, QDropEvent* event) {
    event->ignore();
    if (form.Busy() || LocalPaths(event->mimeData()).empty()) return false;
    if (!(event->possibleActions() & Qt::CopyAction)) return false;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

}  // namespace

// The drag events are taken where the window system delivers them, on the window's own native
// window, before the toolkit hands them to a control: on their way to a control the toolkit copies
// the answer back through setDropAction, which would turn a copy answered to a proposed move back
// into the move.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched != windowHandle()) return TForm::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove:
            TakeDrag(*this, static_cast<QDropEvent*>(event));
            return true;
        case QEvent::Drop: {
            // Which files are photographs is decided now, not while dragging: a folder is listed once.
            auto* drop = static_cast<QDropEvent*>(event);
            if (TakeDrag(*this, drop)) AddPhotographs(LocalPaths(drop->mimeData()));
            return true;
        }
        default:
            return TForm::eventFilter(watched, event);
    }
}

bool TForm1::event(QEvent* event) {
    // The native window is made at the first showing (or when a test asks for it); drags arrive there.
    if (event->type() == QEvent::WinIdChange && windowHandle()) windowHandle()->installEventFilter(this);
    return TForm::event(event);
}

}  // namespace kzm
