#pragma once
// Screen effects: a flight of small sprites laid over every frame.

#include "player/PlayerEngine.h"

namespace kalimo {

// Builds the flight for the SCREEN_EFFECT setting (prepareScenes).
void setupParticles(PlayerEngine& engine);
// Moves every particle one step and draws it onto the composition surface.
void drawParticles(PlayerEngine& engine);

}  // namespace kalimo
