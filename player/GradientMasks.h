#pragma once
// The three 800×800 grey masks that soften the edges of photos blended into backgrounds and
// frames: dark pixels let the photo through, white pixels keep what lies behind.

#include "player/Surface.h"

namespace kalimo {

enum GradientMask { kMaskOval = 0, kMaskRounded = 1, kMaskHard = 2 };

// Draws mask `kind` over the whole surface (meant for 800×800; other sizes scale the same shapes
// to the surface). Returns the status of locking the surface.
int buildGradientMask(Surface& surface, int kind);

// The mask used for a soft-mask kind of the scene script: 2 → rounded, 3 → hard, else oval.
int maskForKind(int maskKind);

}  // namespace kalimo
