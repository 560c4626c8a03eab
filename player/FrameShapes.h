#pragma once
// Frame shapes of photo cards: outlines cut into the card at screen start; what lies outside the
// shape becomes the card's white key.

#include "player/PlayerEngine.h"
#include "player/Surface.h"

#include <cstdint>

namespace kalimo {

// Draws shape n with line width a, second parameter b and colour (red + green·256 + blue·65536)
// over (0,0,w,h) of the card, using the pool's frame-shape canvas. A `second` card (the reverse
// side) gets the same shape, from the same drawing when it has the card's size.
void drawFrameShape(PlayerEngine& engine, Surface* card, int w, int h, int n, int a, int b, std::uint32_t colour,
                    Surface* second = nullptr);

// The same with an explicit canvas (at least 1000×1000 for the stretched shapes). Returns a
// surface status; a missing surface or an empty card changes nothing.
int drawFrameShapeOn(Surface* canvas, Surface* card, int w, int h, int n, int a, int b, std::uint32_t colour,
                     Surface* second = nullptr);

}  // namespace kalimo
