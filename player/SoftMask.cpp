#include "player/SoftMask.h"

namespace kalimo {

std::uint16_t softMaskPixel(std::uint16_t background, std::uint16_t picture, std::uint16_t mask, int alphaPercent) {
    const double g = double((mask >> 5) & 0x3F) / 63.0;
    const double k = 1.0 - (1.0 - g) * alphaPercent * 0.01;
    if (k < 0.02) return picture;
    if (k >= 0.98) return background;
    const double j = 1.0 - k;
    const int r = int(k * (background >> 11) + j * (picture >> 11));
    const int gr = int(k * ((background >> 5) & 0x3F) + j * ((picture >> 5) & 0x3F));
    const int b = int(k * (background & 0x1F) + j * (picture & 0x1F));
    return std::uint16_t((r << 11) | (gr << 5) | b);
}

void softMaskColumn(std::uint16_t* background, std::ptrdiff_t backgroundPitch, const std::uint16_t* picture,
                    std::ptrdiff_t picturePitch, const std::uint16_t* mask, std::ptrdiff_t maskPitch, int x,
                    int height, int alphaPercent) {
    auto* bg = reinterpret_cast<std::uint8_t*>(background) + x * 2;
    auto* pic = reinterpret_cast<const std::uint8_t*>(picture) + x * 2;
    auto* m = reinterpret_cast<const std::uint8_t*>(mask) + x * 2;
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<std::uint16_t*>(bg + y * backgroundPitch);
        *out = softMaskPixel(*out, *reinterpret_cast<const std::uint16_t*>(pic + y * picturePitch),
                             *reinterpret_cast<const std::uint16_t*>(m + y * maskPitch), alphaPercent);
    }
}

}  // namespace kalimo
