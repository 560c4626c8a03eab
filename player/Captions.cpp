#include "player/Captions.h"

namespace kalimo {

// FIXME: text is not rendered yet; the caption surface stays black (fully transparent).
void renderCaption(PlayerEngine& /*engine*/, const ScreenRecord& /*screen*/) {}

}  // namespace kalimo
