#include "platform/session/X11Session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>

#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace kalimo::platform {

struct X11Session::Impl {
    Display* display = nullptr;
    bool xtest = false;
};

X11Session::X11Session() : impl_(std::make_unique<Impl>()) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return;
    impl_->display = XOpenDisplay(name);
    if (!impl_->display) return;
    int event = 0, error = 0, major = 0, minor = 0;
    impl_->xtest = XTestQueryExtension(impl_->display, &event, &error, &major, &minor);
}

X11Session::~X11Session() {
    if (impl_->display) XCloseDisplay(impl_->display);
}

bool X11Session::connected() const { return impl_->display != nullptr; }

int X11Session::saverTimeout() const {
    if (!impl_->display) return -1;
    int timeout = 0, interval = 0, blanking = 0, exposures = 0;
    XGetScreenSaver(impl_->display, &timeout, &interval, &blanking, &exposures);
    return timeout;
}

bool X11Session::suppressSaver() {
    if (!impl_->display) return false;
    int timeout = 0, interval = 0, blanking = 0, exposures = 0;
    XGetScreenSaver(impl_->display, &timeout, &interval, &blanking, &exposures);
    if (timeout == 0) return false;
    XSetScreenSaver(impl_->display, 0, interval, blanking, exposures);
    XFlush(impl_->display);
    return true;
}

void X11Session::resetSaver() {
    if (!impl_->display) return;
    XResetScreenSaver(impl_->display);
    XFlush(impl_->display);
}

bool X11Session::click() {
    if (!impl_->display || !impl_->xtest) return false;
    XTestFakeButtonEvent(impl_->display, 1, True, CurrentTime);
    XTestFakeButtonEvent(impl_->display, 1, False, CurrentTime);
    XFlush(impl_->display);
    return true;
}

namespace {

struct Rect {
    long x, y, w, h;
};

// Reads a property of 32-bit items (returned as longs by Xlib); empty when missing or of another type.
std::vector<unsigned long> longs(Display* d, Window w, const char* name, Atom type) {
    std::vector<unsigned long> out;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom prop = XInternAtom(d, name, True);
    if (prop == None) return out;
    if (XGetWindowProperty(d, w, prop, 0, 64, False, type, &actual, &format, &count, &after, &data) == Success && data) {
        if (actual == type && format == 32) {
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            out.assign(items, items + count);
        }
        XFree(data);
    }
    return out;
}

bool hasAtom(Display* d, Window w, const char* property, const char* value) {
    const Atom wanted = XInternAtom(d, value, True);
    if (wanted == None) return false;
    for (unsigned long a : longs(d, w, property, XA_ATOM))
        if (a == wanted) return true;
    return false;
}

// The child of the root that holds w (the frame a window manager put around it, or w itself).
Window topLevel(Display* d, Window w) {
    Window root = None, parent = None, *children = nullptr;
    unsigned int n = 0;
    for (int depth = 0; depth < 64 && w != None; ++depth) {
        if (!XQueryTree(d, w, &root, &parent, &children, &n)) return None;
        if (children) XFree(children);
        if (parent == root || parent == None) return w;
        w = parent;
    }
    return None;
}

std::vector<Rect> monitors(Display* d, Window root) {
    std::vector<Rect> out;
    int event = 0, error = 0;
    if (XRRQueryExtension(d, &event, &error)) {
        int count = 0;
        if (XRRMonitorInfo* m = XRRGetMonitors(d, root, True, &count)) {
            for (int i = 0; i < count; ++i) out.push_back({m[i].x, m[i].y, m[i].width, m[i].height});
            XRRFreeMonitors(m);
        }
    }
    if (out.empty()) {
        const int screen = DefaultScreen(d);
        out.push_back({0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)});
    }
    return out;
}

// Windows come and go between two requests: an error about one must not end the program (Xlib's
// default handler exits), so errors are swallowed while the front window is looked at.
int ignoreError(Display*, XErrorEvent*) { return 0; }

class QuietErrors {
public:
    explicit QuietErrors(Display* d) : display_(d), previous_(XSetErrorHandler(ignoreError)) {}
    ~QuietErrors() {
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }

private:
    Display* display_;
    int (*previous_)(Display*, XErrorEvent*);
};

}  // namespace

bool X11Session::fullScreenInFront() {
    Display* d = impl_->display;
    if (!d) return false;
    QuietErrors quiet(d);
    const Window root = DefaultRootWindow(d);
    Window front = None;
    if (auto active = longs(d, root, "_NET_ACTIVE_WINDOW", XA_WINDOW); !active.empty()) front = active[0];
    if (front == None) {
        // No window manager that names it: the focus window's top level.
        int revert = 0;
        Window focus = None;
        XGetInputFocus(d, &focus, &revert);
        if (focus == None || focus == PointerRoot || focus == root) return false;
        front = focus;
    }
    // Our own windows (the show, the main window) never hold the clock.
    if (auto pid = longs(d, front, "_NET_WM_PID", XA_CARDINAL); !pid.empty() && pid[0] == unsigned(::getpid())) return false;
    if (hasAtom(d, front, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP") ||
        hasAtom(d, front, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DOCK"))
        return false;
    XWindowAttributes attrs{};
    if (!XGetWindowAttributes(d, front, &attrs) || attrs.map_state != IsViewable) return false;
    if (hasAtom(d, front, "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN")) return true;
    const Window outer = topLevel(d, front);
    if (outer == None || !XGetWindowAttributes(d, outer, &attrs) || attrs.map_state != IsViewable) return false;
    int x = 0, y = 0;
    Window child = None;
    if (!XTranslateCoordinates(d, outer, root, 0, 0, &x, &y, &child)) return false;
    for (const Rect& m : monitors(d, root))
        if (x <= m.x && y <= m.y && x + attrs.width >= m.x + m.w && y + attrs.height >= m.y + m.h) return true;
    return false;
}

}  // namespace kalimo::platform
