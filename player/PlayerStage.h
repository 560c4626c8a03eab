#pragma once
// The one-byte hand-over between the player window's thread and the render thread.

#include <cstdint>

namespace kalimo {

enum PlayerStage : std::uint8_t {
    kStageIdle = 0,       // no show
    kStageLoading = 1,    // the render thread loads the album's pictures
    kStageFailed = 2,     // loading failed; the window shows the error text
    kStageLoaded = 9,     // pictures loaded, waiting for the clip time to pass
    kStagePlaying = 10,   // frames are drawn
    kStageEnding = 11,    // the window closed; the render thread releases the engine
};

}  // namespace kalimo
