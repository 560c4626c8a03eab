#pragma once
// The particle sheet of the screen effects: 15 rows of ten 40×40 sprites (snowflakes, leaves, stars,
// balloons, glass balls, hearts, music notes, Christmas things, fruit, cakes, ice creams, blossoms,
// butterflies, ladybirds and clover, tropical fish) on a black background that is drawn with the
// black colour key. The pictures are drawn here from vector shapes, so the program ships no bitmap.

#include <QImage>

namespace kalimo {

class Surface;

inline constexpr int kSpriteSheetWidth = 402;
inline constexpr int kSpriteSheetHeight = 802;
inline constexpr int kSpriteCell = 40;
inline constexpr int kSpriteColumns = 10;
inline constexpr int kSpriteRows = 15;

// RGB32, kSpriteSheetWidth × kSpriteSheetHeight. Cell (column i, row r) is the rectangle
// (40i, 40r, 40i + 40, 40r + 40); every pixel outside the sprites is exactly black and no pixel of
// a sprite turns black in 5-6-5, so the key cuts each sprite out whole. The same sheet every call.
QImage makeSpriteSheet();

// Draws the sheet 1:1 onto a surface of the sheet's size and sets its black colour key; returns a
// surface status (negative on failure).
int fillSpriteSheet(Surface& surface);

}  // namespace kalimo
