#include "player/ScreenEffects.h"

namespace kalimo {

// FIXME: no particles yet; every setting behaves as "no effect".
void setupParticles(PlayerEngine& /*engine*/) {}
void drawParticles(PlayerEngine& /*engine*/) {}

}  // namespace kalimo
