#pragma once
// Which screen gets what during a show: the show's own window on the main screen, and on every
// other screen either the same picture (all screens) or a black cover (main screen only). Screens
// come as the windowing system lists them; one that shows a part of the desktop already under a
// window of the show (cloned outputs) gets none of its own.

#include <vector>

namespace kalimo {

struct ScreenArea {
    int desktop = 0;  // screens of one desktop share coordinates; separate X screens each have their own
    int x = 0, y = 0, width = 0, height = 0;
    bool primary = false;
};

enum class ScreenRole {
    Show,    // the show's window
    Mirror,  // the show's picture again, scaled to this screen
    Cover,   // black, ends the show on a key or click like the show
    None,    // nothing of its own: another window covers it already, or it has no area
};

// One role per screen, in the order given. The show goes on the screen marked primary (the first
// usable one when none is); with `allScreens` false the others are covered.
std::vector<ScreenRole> planScreens(const std::vector<ScreenArea>& screens, bool allScreens);

}  // namespace kalimo
