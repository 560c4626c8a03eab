#pragma once
// The display modes the screensaver page offers as output sizes, from whatever the platform has.

#include <vector>

namespace kalimo {

struct ScreenMode {
    int width = 0, height = 0;
    bool operator==(const ScreenMode&) const = default;
};

class DisplayModeSource {
public:
    virtual ~DisplayModeSource() = default;
    // Every mode the display offers; empty when nothing can be asked.
    virtual std::vector<ScreenMode> modes() = 0;
};

}  // namespace kalimo
