#pragma once
// The particle sheet of the screen effects, drawn: 15 rows of ten 40×40 sprites (snowflakes, leaves,
// stars, balloons, glass balls, hearts, music notes, Christmas things, fruit, cakes, ice creams,
// blossoms, butterflies, ladybirds and clover, tropical fish) on a black background that is drawn
// with the black colour key. The build draws it once (kalimo-sheetgen) and the player embeds the
// picture, so the program ships no bitmap and the engine no drawing code.

#include "player/ParticleSheet.h"

#include <QImage>

namespace kalimo {

// RGB32, kSpriteSheetWidth × kSpriteSheetHeight. Cell (column i, row r) is the rectangle
// (40i, 40r, 40i + 40, 40r + 40); every pixel outside the sprites is exactly black and no pixel of
// a sprite turns black in 5-6-5, so the key cuts each sprite out whole. The same sheet every call.
QImage makeSpriteSheet();

}  // namespace kalimo
