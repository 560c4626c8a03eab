#include "platform/session/DisplayCheck.h"

#include "platform/session/X11Session.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string_view>

namespace kalimo::platform {

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

bool waylandSocketThere() {
    const std::string name = env("WAYLAND_DISPLAY");
    if (name.empty()) return false;
    std::filesystem::path socket = name;
    if (socket.is_relative()) {
        const std::string runtime = env("XDG_RUNTIME_DIR");
        if (runtime.empty()) return false;
        socket = std::filesystem::path(runtime) / socket;
    }
    struct stat info {};
    return ::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace

std::string displayProblem() {
    // QT_QPA_PLATFORM is a list tried in order ("wayland;xcb"), each possibly with options.
    const std::string platforms = env("QT_QPA_PLATFORM");
    bool xcb = platforms.empty(), wayland = platforms.empty();
    std::stringstream list(platforms);
    for (std::string item; std::getline(list, item, ';');) {
        const std::string name = item.substr(0, item.find(':'));
        if (name == "xcb") xcb = true;
        else if (name.rfind("wayland", 0) == 0) wayland = true;
        else if (!name.empty()) return {};  // offscreen, minimal, vnc, eglfs …: no display server needed
    }
    if (wayland && waylandSocketThere()) return {};
    if (xcb) {
        if (env("DISPLAY").empty()) return "no display: DISPLAY is not set";
        if (X11Session().connected()) return {};
        return "no display: cannot connect to the X server " + env("DISPLAY");
    }
    return "no display: no Wayland compositor answers at " + (env("WAYLAND_DISPLAY").empty() ? std::string("WAYLAND_DISPLAY (not set)") : env("WAYLAND_DISPLAY"));
}

}  // namespace kalimo::platform
