#pragma once
// Whether a window can be shown at all, asked before a windowed role touches anything: Qt ends the
// process (abort) when its platform finds no display, after the role has already made its folders
// and settings.

#include <string>

namespace kalimo::platform {

// Empty when Qt's platform can open here: QT_QPA_PLATFORM names one that needs no display server
// (offscreen, vnc, …), a Wayland socket is there, or the X server of $DISPLAY answers; otherwise
// why not, in words, for one line on stderr.
std::string displayProblem();

}  // namespace kalimo::platform
