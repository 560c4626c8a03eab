#include "player/CropFit.h"

#include <algorithm>

namespace kalimo {

Rect16 cropFit(int w, int h, const Rect16& crop, bool vertical) {
    if (w <= 0 || h <= 0 || crop.w <= 0 || crop.h <= 0) return {};
    // The centre in 16-bit arithmetic, as the crop table stores it.
    const std::int16_t mx = std::int16_t(crop.x + crop.w / 2);
    const std::int16_t my = std::int16_t(crop.y + crop.h / 2);
    const float ratio = float(w) / float(h);

    int width = w, height = h;
    if (w == h) {
        if (crop.w >= w) width = crop.w, height = crop.h;
    } else if (w < h) {
        if (w < crop.w) width = crop.w, height = int(float(crop.h) / ratio);
    } else {
        if (h <= crop.h) width = int(ratio * float(crop.w)), height = crop.h;
    }

    const int limitW = vertical ? 576 : 1024, limitH = 768;
    if (width > limitW) {
        height = int(float(limitW) / (float(width) / float(height)));
        width = limitW;
    }
    if (height > limitH) {
        width = int(float(width) / float(height) * float(limitH));
        height = limitH;
    }
    if (width <= 0 || height <= 0) return {};

    int left = std::max(mx - width / 2, 0);
    int top = std::max(my - height / 2, 0);
    if (left + width > limitW) left = limitW - width;
    if (top + height > limitH) top = limitH - height;
    return Rect16{std::int16_t(left), std::int16_t(top), std::int16_t(width), std::int16_t(height)};
}

}  // namespace kalimo
