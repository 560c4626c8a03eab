#pragma once
// Soft-mask blending: a picture laid into what lies behind it through a grey mask, one column at a
// time so that the work can be spread over frames.

#include <cstddef>
#include <cstdint>

namespace kalimo {

// One pixel: g = mask green / 63, k = 1 − (1 − g) × alpha/100; k below 0.02 gives the picture,
// 0.98 and above keeps the background, in between each colour field is mixed.
std::uint16_t softMaskPixel(std::uint16_t background, std::uint16_t picture, std::uint16_t mask, int alphaPercent);

// Column x of rows 0 … height−1: background := softMaskPixel(background, picture, mask). Pitches
// in bytes.
void softMaskColumn(std::uint16_t* background, std::ptrdiff_t backgroundPitch, const std::uint16_t* picture,
                    std::ptrdiff_t picturePitch, const std::uint16_t* mask, std::ptrdiff_t maskPitch, int x,
                    int height, int alphaPercent);

}  // namespace kalimo
