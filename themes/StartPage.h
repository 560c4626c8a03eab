#pragma once
// The start-page picture of an XP-class theme: the user's picture scaled to cover the template's
// area, shifted by the offset slider, blended under the template's frame through its mask, and
// copied into the style file's bitmap regions.

#include "core/FileIO.h"
#include "themes/ThemeTemplate.h"

#include <optional>
#include <span>
#include <string>

namespace kalimo::themes {

// Pictures wider or taller than this are refused.
inline constexpr int kMaxPictureSide = 10000;

struct RgbPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // R G B, top row first
};

// Decodes a JPEG; false with a reason for damaged data or a side above kMaxPictureSide.
bool decodePicture(std::span<const std::uint8_t> bytes, RgbPicture& out, std::string* error = nullptr);
// A user's photo, upright: its EXIF orientation applied (a camera held sideways stores it sideways).
bool decodePictureFile(const std::filesystem::path& file, RgbPicture& out, std::string* error = nullptr);

struct CoverSize {
    int width = 0, height = 0;
};
// The size a w × h picture is scaled to so that it covers W × H with its proportions kept.
CoverSize coverSize(int w, int h, int W, int H);
// Horizontal shift of the picture for slider position 0-100 (50 centres it).
int startOffset(int scaledWidth, int slider);

// Columns [x0, x0 + width) and rows [0, rows) of `src` scaled to scaledW × scaledH, each pixel the
// average of the source pixels it covers. Columns outside the scaled picture are left black.
RgbPicture scaleWindow(const RgbPicture& src, int scaledW, int scaledH, int x0, int width, int rows);

// The composed W × H picture, 4 bytes a pixel (blue, green, red, 255), bottom row first.
Bytes composeStartPage(const RgbPicture& mask, const RgbPicture& frame, const RgbPicture& photo,
                       const ThemeSettings& settings, int slider);

// Copies the template's five regions from the composed picture into the style file. The regions
// were checked against both when the template was read.
void paintCutRegions(Bytes& style, const Bytes& composed, const ThemeSettings& settings);

}  // namespace kalimo::themes
