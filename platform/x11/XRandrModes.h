#pragma once
// Display modes from XRandR, where an X server runs.

#include "saver/DisplayModes.h"

namespace kalimo::platform {

class XRandrModeSource final : public DisplayModeSource {
public:
    // Asks the display named by DISPLAY; every distinct mode size of its screen, none without an
    // X server or without RandR.
    std::vector<ScreenMode> modes() override;
};

}  // namespace kalimo::platform
