#include "player/FrameShapes.h"

namespace kalimo {

// FIXME: shapes are not drawn yet; the card keeps its whole rectangle.
void drawFrameShape(PlayerEngine& /*engine*/, Surface* /*card*/, int /*w*/, int /*h*/, int /*n*/, int /*a*/,
                    int /*b*/, std::uint32_t /*colour*/) {}

}  // namespace kalimo
