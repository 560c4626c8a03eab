#pragma once
// The X server's side of the idle watch: its own screensaver switched off for this server run only
// (never in the desktop's stored settings), its idle count reset during a show, and a synthetic
// left click through XTest. Every operation is a no-op where no X server answers.

#include <memory>

namespace kalimo::platform {

class X11Session {
public:
    // Opens its own connection to $DISPLAY; none when it is not set or the server refuses.
    X11Session();
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    bool connected() const;
    // True when the server's saver was on and has been switched off now.
    bool suppressSaver();
    // The server's saver timeout in seconds (0 = off); -1 without a server.
    int saverTimeout() const;
    void resetSaver();
    // Presses and releases the left button where the pointer is; false without XTest.
    bool click();
    // The window in front (the window manager's active window, else the focus window's top level)
    // belongs to another process and covers a whole monitor, or says it is full screen. Desktop
    // and dock windows never count.
    bool fullScreenInFront();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kalimo::platform
