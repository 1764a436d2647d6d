/*
 * Plays both the user and the window manager over one X connection of its own. Input goes through
 * XTEST, while window manager messages are built in SendProtocol. Opening the connection can fail,
 * so Connected must be true before the other methods are used, and HasXTest before ClickAt or
 * PressKey. After Ping, PingAnswered can be polled until it returns true.
 */
#include "XClient.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace kzm::test {

struct TXClient::TDisplay {
    Display* display = XOpenDisplay(nullptr);
    ~TDisplay() {
        if (display) XCloseDisplay(display);
    }
};

TXClient::TXClient() : display_(std::make_unique<TDisplay>()) {}
TXClient::~TXClient() = default;

bool TXClient::Connected() const { return display_->display != nullptr; }

bool TXClient::HasXTest() const {
    int event = 0, error = 0, major = 0, minor = 0;
    return XTestQueryExtension(display_->display, &event, &error, &major, &minor);
}

void TXClient::ClickAt(int x, int y) {
    Display* display = display_->display;
    // Screen -1 means the one the pointer is on; the last argument is a delay, and CurrentTime is
    // zero, so there is none.
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
}

void TXClient::PressKey(unsigned long keysym) {
    Display* display = display_->display;
    const KeyCode code = XKeysymToKeycode(display, keysym);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
}

void TXClient::RequestClose(unsigned long window) { SendProtocol(window, "WM_DELETE_WINDOW", 0); }

void TXClient::Ping(unsigned long window) {
    // Selected before the message goes out, or a quick answer could pass unseen.
    XSelectInput(display_->display, DefaultRootWindow(display_->display), StructureNotifyMask);
    SendProtocol(window, "_NET_WM_PING", long(window));
}

bool TXClient::PingAnswered() {
    Display* display = display_->display;
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    bool answered = false;
    // XPending does not wait for events. The loop empties the queue, so an answer is reported by
    // one call only.
    while (XPending(display)) {
        XEvent event{};
        XNextEvent(display, &event);
        if (event.type == ClientMessage && Atom(event.xclient.data.l[0]) == ping) answered = true;
    }
    return answered;
}

void TXClient::SendProtocol(unsigned long window, const char* protocol, long extra) {
    Display* display = display_->display;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, protocol, False));
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = extra;
    // With an empty mask the server delivers the event to the client that created the window.
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
}

}  // namespace kzm::test
