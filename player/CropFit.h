#pragma once
// The part of a photo shown in a card or window of a given size: the photo's chosen crop widened
// to the window's proportions around the crop's centre, kept inside the photo.

#include "formats/SceneModel.h"

namespace kalimo {

// (w, h): the window; crop: the photo's crop rectangle (x, y, w, h); vertical: a portrait photo,
// which uses the left 576×768 of its picture. The result lies inside the photo's picture; it is
// empty when the window or the crop has no area.
Rect16 cropFit(int w, int h, const Rect16& crop, bool vertical);

}  // namespace kalimo
