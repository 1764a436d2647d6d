#include "window/Application.h"

#include <QAccessible>
#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <stdexcept>

#include "processing/JpegImage.h"
#include "window/Form.h"
#include "window/GifImage.h"
#include "window/MessageBoxes.h"
#include "window/PictureAccessible.h"
#include "window/ProgramIdentity.h"

// The window's resources are compiled into this static library; naming their initialiser here
// keeps the linker from dropping them.
static void InitializeWindowResources() { Q_INIT_RESOURCE(kzmresize); }

namespace kzm {

std::function<void()> InitProc;
TApplication* Application = nullptr;

TApplication::TApplication(int& argc, char** argv) {
    if (Application) throw std::logic_error("there is only one application object");
    InitializeWindowResources();
    // Every control is drawn by its window: a native window asked for one widget must not turn
    // its siblings and parents' other children into native windows of their own.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    toolkit_ = std::make_unique<QApplication>(argc, argv);
    // The main form's closing ends the program (see TForm), not the last window's.
    QApplication::setQuitOnLastWindowClosed(false);
    QIcon icon;
    icon.addFile(QString::fromLatin1(kMainIconResource));
    icon.addFile(QString::fromLatin1(kLargeIconResource));
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
    // Picture-buttons are buttons to a screen reader, though not to the keyboard.
    QAccessible::installFactory(PictureAccessibleFactory);

    // Depth of the primary screen; 0 when there is none, which the codec takes as a deep screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    InitializeJpegCodec(screen ? screen->depth() : 0);
    InitializeGifCodec();
    Application = this;
}

TApplication::~TApplication() {
    forms_.clear();
    QAccessible::removeFactory(PictureAccessibleFactory);
    FinalizeGifCodec();
    FinalizeJpegCodec();
    Application = nullptr;
}

void TApplication::Initialize() {
    if (InitProc) InitProc();
}

void TApplication::SetTitle(const QString& title) {
    // On this desktop the taskbar and the task switcher show the main window's own title (the same
    // text) and the desktop file's name, so the title's work here is the boxes' caption. It is not
    // made Qt's display name, which Qt would append to every other window's title.
    title_ = title;
}

void TApplication::AddForm(std::unique_ptr<TForm> form) {
    if (!mainForm_) mainForm_ = form.get();
    forms_.push_back(std::move(form));
}

void TApplication::Run() {
    if (!mainForm_) return;
    mainForm_->show();
    QApplication::exec();
}

void TApplication::Dispatch(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowException(error);
    } catch (...) {
        ShowException(std::runtime_error("An unexpected error occurred"));
    }
}

void TApplication::ShowException(const std::exception& error) {
    ShowErrorBox(ExceptionBoxText(QString::fromUtf8(error.what())));
}

}  // namespace kzm
