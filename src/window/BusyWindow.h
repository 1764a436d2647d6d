#pragma once
// The main window while a long command runs: it keeps being painted and answering the desktop,
// but takes no input, as if the command ran inside its click without a turn of the event loop.
//
// For its life the object
// - marks the form busy: the form refuses to close and its picture-buttons run nothing;
// - stops every input event that reaches any window of the program (mouse, wheel, keys,
//   shortcuts, touch, tablet, drags and drops, context menus, input methods) before a window or
//   widget sees it, with an application-wide event filter;
// and WaitUntil runs the event loop only with QEventLoop::ExcludeUserInputEvents, so the window
// system's input (clicks, keys, the close box) is not even taken from its queue meanwhile.
// When the object goes it first takes and drops whatever input has queued up, so none of it is
// left to reach the window after the command; it then lifts the filter and the busy mark.
#include <QEventLoop>
#include <QObject>
#include <functional>

namespace kzm {

class TForm1;

class TBusyWindow : public QObject {
public:
    explicit TBusyWindow(TForm1& form);
    ~TBusyWindow() override;
    TBusyWindow(const TBusyWindow&) = delete;
    TBusyWindow& operator=(const TBusyWindow&) = delete;

    // Lets pending paints and the desktop's requests through, then runs the event loop without
    // user input until ready() is true. ready() is asked on this thread, first at once and then
    // each time Wake() has been called. An exception from ready() leaves here.
    void WaitUntil(const std::function<bool()>& ready);
    // From any thread: makes WaitUntil ask ready() again.
    void Wake();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TForm1& form_;
    QEventLoop loop_;
};

}  // namespace kzm
