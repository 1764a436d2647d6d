#pragma once
// Helpers for the window tests: answering modal windows as a user would, clicking through the
// toolkit's window-system path, and keeping the working directory.
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <ostream>
#include <memory>
#include <string>

// Test failures show texts as text.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace kzm::test {

// Answers the modal windows that the code under test opens, one step per window, from a timer
// that runs inside their event loops. A window that opens with no step left, a step still waiting
// after the time limit, or a window still open that long after its answer fails the test and is
// closed, so that a failing test cannot hang.
class ModalScript {
public:
    using Answer = std::function<void(QWidget* modal)>;
    explicit ModalScript(int timeLimitMs = 15000);
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    ModalScript& Then(Answer answer);
    // True when every step has run.
    bool Done() const { return steps_.empty(); }
    int Answered() const { return answered_; }

private:
    void Poll();

    std::deque<Answer> steps_;
    QPointer<QWidget> last_;
    QTimer timer_;
    int answered_ = 0;
    int elapsedMs_ = 0;
    int timeLimitMs_;
};

// What a message box showed.
struct BoxSeen {
    QString objectName;  // "InformationBox" or "ErrorBox"
    QString title;
    QString text;
    bool hasIcon = false;
    int buttons = 0;
    QString defaultButton;
    bool operator==(const BoxSeen&) const = default;
};
BoxSeen ReadBox(QWidget* box);
// Reads the box, then closes it with its OK button (clicked with the mouse).
ModalScript::Answer ReadBoxAndPressOk(BoxSeen& seen);

// Types text into the open dialog's file-name box and clicks Open.
void ChooseInFileDialog(QWidget* dialog, const QString& typed);
// Clicks Cancel.
void CancelFileDialog(QWidget* dialog);
// The names the open dialog lists for its current folder, waiting until it has read the folder.
QStringList ListedFileNames(QWidget* dialog, int expectedAtLeast);

// Mouse actions sent through the window system, as a real mouse would: the toolkit then makes
// the grabs and double clicks itself. point is in widget's own coordinates.
void PressLeft(QWidget* widget, QPoint point);
void ReleaseLeft(QWidget* widget, QPoint point);
void Click(QWidget* widget, Qt::MouseButton button = Qt::LeftButton);
void DoubleClick(QWidget* widget);

// Restores the process's working directory when it goes.
class WorkingDirectoryGuard {
public:
    WorkingDirectoryGuard();
    ~WorkingDirectoryGuard();

private:
    std::string saved_;
};

// A JPEG of a test picture at path (folders made as needed).
void WritePhoto(const std::string& path, int width, int height);
int JpegHeight(const std::string& path);

}  // namespace kzm::test
