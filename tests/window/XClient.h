#pragma once
// Another client of the X server than the program under test: the user's mouse and keyboard (the
// server's XTEST extension makes input as real devices do) and the window manager's requests.
// Kept apart from Qt's headers, with which Xlib's macros clash.
#include <memory>

namespace kzm::test {

class TXClient {
public:
    TXClient();  // connects to $DISPLAY
    ~TXClient();
    TXClient(const TXClient&) = delete;
    TXClient& operator=(const TXClient&) = delete;

    bool Connected() const;
    bool HasXTest() const;

    // A left click at a point of the screen, and a key pressed and released (an X keysym).
    void ClickAt(int x, int y);
    void PressKey(unsigned long keysym);
    // What a window manager sends for the close box (WM_DELETE_WINDOW).
    void RequestClose(unsigned long window);
    // A window manager's check that the program answers (_NET_WM_PING): the program sends the
    // message back to the root window, which this client watches for it (no window manager's
    // rights needed). PingAnswered takes what has arrived and says whether the answer is among it.
    void Ping(unsigned long window);
    bool PingAnswered();

private:
    void SendProtocol(unsigned long window, const char* protocol, long extra);

    struct TDisplay;
    std::unique_ptr<TDisplay> display_;
};

}  // namespace kzm::test
