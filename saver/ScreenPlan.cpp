#include "saver/ScreenPlan.h"

namespace kalimo {

namespace {

bool usable(const ScreenArea& s) { return s.width > 0 && s.height > 0; }

// `inner` lies wholly inside `outer`: a window over `outer` shows on it already.
bool inside(const ScreenArea& inner, const ScreenArea& outer) {
    return inner.desktop == outer.desktop && inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width && inner.y + inner.height <= outer.y + outer.height;
}

}  // namespace

std::vector<ScreenRole> planScreens(const std::vector<ScreenArea>& screens, bool allScreens) {
    std::vector<ScreenRole> roles(screens.size(), ScreenRole::None);
    int show = -1;
    for (std::size_t i = 0; i < screens.size() && show < 0; ++i)
        if (screens[i].primary && usable(screens[i])) show = int(i);
    for (std::size_t i = 0; i < screens.size() && show < 0; ++i)
        if (usable(screens[i])) show = int(i);
    if (show < 0) return roles;
    roles[std::size_t(show)] = ScreenRole::Show;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        if (int(i) == show || !usable(screens[i])) continue;
        bool covered = false;
        for (std::size_t j = 0; j < screens.size() && !covered; ++j)
            covered = roles[j] != ScreenRole::None && inside(screens[i], screens[j]);
        if (!covered) roles[i] = allScreens ? ScreenRole::Mirror : ScreenRole::Cover;
    }
    return roles;
}

}  // namespace kalimo
