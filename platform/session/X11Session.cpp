#include "platform/session/X11Session.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>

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

}  // namespace kalimo::platform
