#pragma once
// Clipping of a target rectangle and its equally sized source rectangle.

#include "player/Surface.h"

namespace kalimo {

// Cuts `target` to (0,0,width,height) and moves `source` with it (both rectangles have the same
// size). Returns false when nothing is visible.
bool clipToOutput(Rect& target, Rect& source, int width, int height);

// The same, and also cuts both so that `source` lies inside (0,0,sourceWidth,sourceHeight): a
// sprite cell or picture rectangle read from a damaged script never reaches past its surface.
bool clipPair(Rect& target, Rect& source, int width, int height, int sourceWidth, int sourceHeight);

// Keyed or plain copy of `source` of `src` to (x, y) of `dst`, clipped against both surfaces.
int copyClipped(Surface* dst, int x, int y, Surface* src, Rect source, bool withKey);

// Scaled copy whose target may lie partly outside `dst` or whose source may reach past `src`:
// only the visible part is drawn, sampled from the matching part of the source.
int stretchClipped(Surface* dst, Rect target, Surface* src, Rect source, bool withKey);

// A rectangle from position and size.
inline Rect rectAt(int x, int y, int w, int h) { return Rect{x, y, x + w, y + h}; }

}  // namespace kalimo
