#pragma once
// The application object: our thin layer over QApplication standing for the desktop platform's
// one per process. It is made before the program's own start-up runs, owns the forms, runs the
// event loop, and shows every exception that leaves an event handler in the error box.
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QApplication;

namespace kzm {

class TForm;

// The start-up hook that Initialize runs when one is installed. The program installs none; tests
// use it to watch the start-up from its first step.
extern std::function<void()> InitProc;

class TApplication {
public:
    // Makes the toolkit's application object, gives it the program's icon and desktop identity
    // and registers the picture classes (JPEG for the screen's colour depth, GIF).
    TApplication(int& argc, char** argv);
    // Destroys the forms first, then removes the picture classes and ends the toolkit.
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Runs InitProc when one is installed; nothing else.
    void Initialize();

    // The title names the program to the desktop and is the caption of every message box.
    const QString& Title() const { return title_; }
    void SetTitle(const QString& title);

    // Builds a form of the class (hidden) and stores it in reference. The application owns it;
    // the first form made is the main form, whose closing ends the program.
    template <class FormClass>
    void CreateForm(FormClass*& reference) {
        auto form = std::make_unique<FormClass>();
        reference = form.get();
        AddForm(std::move(form));
    }
    TForm* MainForm() const { return mainForm_; }

    // Shows the main form and dispatches events until it has closed.
    void Run();

    // Runs one event handler as the platform's dispatch does: an exception that leaves it is
    // shown by ShowException and goes no further; the event loop then carries on.
    void Dispatch(const std::function<void()>& handler);
    // The default display of an exception: the error box with its message.
    void ShowException(const std::exception& error);

private:
    void AddForm(std::unique_ptr<TForm> form);

    std::unique_ptr<QApplication> toolkit_;
    QString title_;
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
};

// The one application object, from its construction to its destruction.
extern TApplication* Application;

}  // namespace kzm
