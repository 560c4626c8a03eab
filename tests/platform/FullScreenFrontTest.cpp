// Which window in front holds the idle clock: on an X server of its own, without a window manager
// (the focus window is the front), a window of another program that fills the monitor counts; a
// smaller one, our own and a desktop window do not.
#include "platform/session/X11Session.h"
#include "tests/support/Background.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace kalimo {
namespace {

namespace fs = std::filesystem;

void setCardinal(Display* d, Window w, const char* name, unsigned long value) {
    XChangeProperty(d, w, XInternAtom(d, name, False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&value), 1);
}

void setAtom(Display* d, Window w, const char* name, const char* value) {
    Atom a = XInternAtom(d, value, False);
    XChangeProperty(d, w, XInternAtom(d, name, False), XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&a), 1);
}

TEST(FullScreenFrontTest, OnlyAnotherProgramsWindowOverTheWholeMonitorCounts) {
    if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "needs Xvfb";
    int display = 150;
    while (fs::exists("/tmp/.X" + std::to_string(display) + "-lock") && display < 250) ++display;
    test::Background xserver("/usr/bin/Xvfb", {":" + std::to_string(display), "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {});
    const std::string name = ":" + std::to_string(display);
    Display* d = nullptr;
    for (int i = 0; i < 500 && !d; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        d = XOpenDisplay(name.c_str());
    }
    ASSERT_NE(d, nullptr) << "no X server";
    const char* before = std::getenv("DISPLAY");
    const std::string saved = before ? before : "";
    ::setenv("DISPLAY", name.c_str(), 1);
    platform::X11Session session;
    if (before) ::setenv("DISPLAY", saved.c_str(), 1);
    else ::unsetenv("DISPLAY");
    ASSERT_TRUE(session.connected());

    const Window root = DefaultRootWindow(d);
    EXPECT_FALSE(session.fullScreenInFront()) << "nothing has the focus";

    struct Case {
        const char* what;
        int width, height;
        unsigned long pid;
        const char* type;
        bool counts;
    };
    const Case cases[] = {
        {"a game over the whole monitor", 1024, 768, 1, nullptr, true},
        {"a window larger than the monitor", 1100, 800, 1, nullptr, true},
        {"a large window that leaves a strip", 1024, 740, 1, nullptr, false},
        {"our own full-screen window", 1024, 768, unsigned(::getpid()), nullptr, false},
        {"the desktop", 1024, 768, 1, "_NET_WM_WINDOW_TYPE_DESKTOP", false},
    };
    for (const Case& c : cases) {
        const Window w = XCreateSimpleWindow(d, root, 0, 0, unsigned(c.width), unsigned(c.height), 0, 0, 0);
        setCardinal(d, w, "_NET_WM_PID", c.pid);
        if (c.type) setAtom(d, w, "_NET_WM_WINDOW_TYPE", c.type);
        XMapRaised(d, w);
        XSync(d, False);
        XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
        XSync(d, False);
        EXPECT_EQ(session.fullScreenInFront(), c.counts) << c.what;
        XDestroyWindow(d, w);
        XSync(d, False);
    }

    // A small window that says it is full screen (a window manager would have made it so).
    const Window w = XCreateSimpleWindow(d, root, 10, 10, 200, 100, 0, 0, 0);
    setCardinal(d, w, "_NET_WM_PID", 1);
    setAtom(d, w, "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN");
    XMapRaised(d, w);
    XSync(d, False);
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
    XSync(d, False);
    EXPECT_TRUE(session.fullScreenInFront());
    // Once it is gone the focus falls back to the root: nothing in front.
    XDestroyWindow(d, w);
    XSync(d, False);
    EXPECT_FALSE(session.fullScreenInFront());
    XCloseDisplay(d);
}

}  // namespace
}  // namespace kalimo
