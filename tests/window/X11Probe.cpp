// kzm-x11-probe TITLE [--close] [--timeout SECONDS] [--settle MILLISECONDS] [--frame]
// Waits until a viewable window titled TITLE exists on $DISPLAY and prints its client area as
// "left top width height" in screen coordinates. With --settle it first waits until that has not
// changed for the time given (a window manager frames and places a window after it appears), and
// with --frame it prints first the window manager's frame around it (the top-level window that
// holds it, the client area itself without a window manager) and then the client area. With --close it then asks the window to close
// the way a window manager's close box does (WM_DELETE_WINDOW). Exit status 0 when the window was
// found, 1 when it did not appear in time, 2 for a usage error or no display.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

struct XFreer {
    void operator()(void* data) const {
        if (data) XFree(data);
    }
};
template <class T>
using XData = std::unique_ptr<T, XFreer>;

std::string WindowTitle(Display* display, Window window) {
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* raw = nullptr;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &remaining, &raw) ==
            Success &&
        raw) {
        XData<unsigned char> data(raw);
        if (type == utf8 && format == 8) return std::string(reinterpret_cast<char*>(raw), count);
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        XData<char> data(name);
        return name;
    }
    return {};
}

std::optional<Window> FindWindow(Display* display, Window parent, const std::string& title, int depth) {
    Window root = 0, grandparent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &grandparent, &children, &count)) return std::nullopt;
    XData<Window> owned(children);
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, children[i], &attributes)) continue;
        if (attributes.map_state == IsViewable && WindowTitle(display, children[i]) == title) return children[i];
        if (depth > 0)
            if (auto found = FindWindow(display, children[i], title, depth - 1)) return found;
    }
    return std::nullopt;
}

// The top-level window holding window: itself without a window manager, else the frame.
Window TopLevel(Display* display, Window window) {
    for (;;) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) return window;
        XData<Window> owned(children);
        if (parent == root || parent == 0) return window;
        window = parent;
    }
}

// "left top width height" of a window in screen coordinates.
std::string Geometry(Display* display, Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    int left = 0, top = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &left, &top, &child);
    return std::to_string(left) + " " + std::to_string(top) + " " + std::to_string(attributes.width) + " " +
           std::to_string(attributes.height);
}

void RequestClose(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "Usage: kzm-x11-probe TITLE [--close] [--timeout SECONDS]\n");
        return 2;
    }
    const std::string title = argv[1];
    bool close = false;
    bool frame = false;
    int timeoutSeconds = 30;
    int settleMs = 0;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--close") == 0) {
            close = true;
        } else if (std::strcmp(argv[i], "--timeout") == 0 && i + 1 < argc) {
            timeoutSeconds = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--settle") == 0 && i + 1 < argc) {
            settleMs = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--frame") == 0) {
            frame = true;
        } else {
            std::fprintf(stderr, "kzm-x11-probe: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    DisplayHandle display(XOpenDisplay(nullptr));
    if (!display) {
        std::fprintf(stderr, "kzm-x11-probe: cannot open the display\n");
        return 2;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        const Window root = DefaultRootWindow(display.get());
        if (auto window = FindWindow(display.get(), root, title, 2)) {
            auto measure = [&] { return Geometry(display.get(), frame ? TopLevel(display.get(), *window) : *window) +
                                        (frame ? " " + Geometry(display.get(), *window) : std::string()); };
            std::string seen = measure();
            for (auto stableSince = std::chrono::steady_clock::now();
                 std::chrono::steady_clock::now() - stableSince < std::chrono::milliseconds(settleMs) &&
                 std::chrono::steady_clock::now() < deadline;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                XSync(display.get(), False);
                const std::string now = measure();
                if (now != seen) {
                    seen = now;
                    stableSince = std::chrono::steady_clock::now();
                }
            }
            std::printf("%s\n", seen.c_str());
            if (close) RequestClose(display.get(), *window);
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::fprintf(stderr, "kzm-x11-probe: no window titled \"%s\" appeared\n", title.c_str());
    return 1;
}
