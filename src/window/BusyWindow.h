#pragma once
// The main window while a long command runs: it keeps being painted and answering the desktop,
// but takes no input, as if the command ran inside its click without a turn of the event loop.
//
// For its life the object
// - marks the form busy: the form refuses to close and its picture-buttons run nothing;
// - drops every input event that reaches any window of the program (mouse, wheel, keys,
//   shortcuts, touch, tablet, drags and drops, context menus, input methods) before a window or
//   widget sees it, with an application-wide event filter: the toolkit hands every event to such
//   a filter first, whichever way it came (the window system's queue, a drag delivered at once,
//   an event sent by the program itself).
// WaitUntil runs the event loop with every event, input included, so that input is taken as it
// comes and dropped then. (Excluding input from the loop instead would leave it queued, to be
// delivered after the command, when the filter is gone; on X11 it would not even cover drops.)
// When the object goes it first takes whatever input the toolkit has received meanwhile, which
// the filter drops; only then does it lift the filter and the busy mark. Input that comes later
// comes after the command.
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

    // Lets pending paints, the desktop's requests and input (to be dropped) through, then runs
    // the event loop until ready() is true. ready() is asked on this thread, first at once and
    // then each time Wake() has been called. An exception from ready() leaves here.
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
