#include "platform/x11/XRandrModes.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdlib>

namespace kalimo::platform {

std::vector<ScreenMode> XRandrModeSource::modes() {
    std::vector<ScreenMode> found;
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) return found;
    Display* display = XOpenDisplay(name);
    if (!display) return found;
    int eventBase = 0, errorBase = 0;
    if (XRRQueryExtension(display, &eventBase, &errorBase)) {
        if (XRRScreenResources* res = XRRGetScreenResources(display, DefaultRootWindow(display))) {
            for (int i = 0; i < res->nmode; ++i) {
                ScreenMode m{int(res->modes[i].width), int(res->modes[i].height)};
                if (std::find(found.begin(), found.end(), m) == found.end()) found.push_back(m);
            }
            XRRFreeScreenResources(res);
        }
        if (found.empty()) {
            // RandR 1.1 servers (Xvfb among them) list sizes rather than modes.
            int count = 0;
            if (XRRScreenSize* sizes = XRRSizes(display, DefaultScreen(display), &count))
                for (int i = 0; i < count; ++i) {
                    ScreenMode m{sizes[i].width, sizes[i].height};
                    if (std::find(found.begin(), found.end(), m) == found.end()) found.push_back(m);
                }
        }
    }
    XCloseDisplay(display);
    return found;
}

}  // namespace kalimo::platform
