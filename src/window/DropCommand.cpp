// Files and folders dropped on the main window.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include "window/MainForm.h"

namespace kzm {
namespace {

// The local paths of the URLs a drag carries. Only file URLs of this machine count: a picture
// dragged from a web page or a network location's address would need the network, which the
// program never uses, so such URLs are refused and nothing is fetched.
std::vector<std::string> LocalPaths(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QString host = url.host();
        if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) continue;
        paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    return paths;
}

// Accepts the drag when the window takes input and it carries local files, as a copy (or, where
// the source offers no copy, a link). Never as a move: after a move the source would delete the
// photographs. Returns whether it accepted.
bool TakeDrag(const TForm1& form, QDropEvent* event) {
    event->ignore();
    if (form.Busy() || LocalPaths(event->mimeData()).empty()) return false;
    if (event->possibleActions() & Qt::CopyAction)
        event->setDropAction(Qt::CopyAction);
    else if (event->possibleActions() & Qt::LinkAction)
        event->setDropAction(Qt::LinkAction);
    else
        return false;
    event->accept();
    return true;
}

}  // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) { TakeDrag(*this, event); }

void TForm1::dragMoveEvent(QDragMoveEvent* event) { TakeDrag(*this, event); }

void TForm1::dropEvent(QDropEvent* event) {
    // Which files are photographs is decided now, not while dragging: a folder is listed once.
    if (TakeDrag(*this, event)) AddPhotographs(LocalPaths(event->mimeData()));
}

}  // namespace kzm
