#pragma once
// The caption of a screen, rendered into the caption surface at screen start and revealed line by
// line by the screen layer.

#include "formats/SceneModel.h"
#include "player/PlayerEngine.h"

namespace kalimo {

// Draws the screen's caption into the caption surface (already cleared to black, its key) with
// its top-left at (0,0).
void renderCaption(PlayerEngine& engine, const ScreenRecord& screen);

}  // namespace kalimo
