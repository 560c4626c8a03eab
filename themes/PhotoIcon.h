#pragma once
// Desktop icons cut from photos: a square of a photo rendered at 128 × 128 and stored as a
// one-image, 32-bit icon file whose transparency mask rounds the corners.

#include "core/FileIO.h"
#include "themes/StartPage.h"

#include <array>
#include <optional>

namespace kalimo::themes {

inline constexpr int kIconSide = 128;
inline constexpr std::size_t kIconFileBytes = 67646;
// A photo must be at least this wide and tall, and the selection square at least this big.
inline constexpr int kMinIconPicture = 200;

// The five photo icons, numbered by their button (1-5).
inline constexpr std::array<const char*, 5> kPhotoIconNames{"我的电脑", "我的文档", "网上邻居", "回收站(空)",
                                                            "回收站(满)"};

// Transparent pixels at each end of the outermost rows, from the outermost row inwards.
inline constexpr std::array<int, 15> kCornerCut{15, 13, 11, 10, 9, 7, 6, 5, 4, 4, 3, 2, 2, 1, 1};
// Whether the pixel at (x, y) (top row 0) lies in a cut-off corner.
bool iconCornerPixel(int x, int y);

// The square (x, y, side) of the photo in photo pixels, scaled to 128 × 128: 4 bytes a pixel
// (blue, green, red, alpha), top row first; the corners have alpha 0.
std::vector<std::uint8_t> renderIcon(const RgbPicture& photo, int x, int y, int side);
// The square lies inside the photo and is at least the minimum size.
bool validIconSquare(const RgbPicture& photo, int x, int y, int side);

// The icon file of 128 × 128 pixels given top row first (67 646 bytes).
Bytes writeIconFile(const std::vector<std::uint8_t>& bgraTopFirst);
// Reads back a file in exactly that layout (for the desktop's icon theme); nothing otherwise.
std::optional<std::vector<std::uint8_t>> readIconFile(std::span<const std::uint8_t> bytes);

}  // namespace kalimo::themes
