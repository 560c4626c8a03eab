#pragma once
// The particle sheet of the screen effects: the start picture the particles are cut from, 15 rows
// of ten 40×40 sprites on a black background drawn with the black colour key. The picture is drawn
// by the demo content's generator at build time and embedded here.

#include <QImage>

namespace kalimo {

class Surface;

inline constexpr int kSpriteSheetWidth = 402;
inline constexpr int kSpriteSheetHeight = 802;
inline constexpr int kSpriteCell = 40;
inline constexpr int kSpriteColumns = 10;
inline constexpr int kSpriteRows = 15;

// The embedded sheet, RGB32, kSpriteSheetWidth × kSpriteSheetHeight; a null image when it cannot
// be decoded.
QImage particleSheet();

// Copies the sheet 1:1 onto a surface of the sheet's size and sets its black colour key; returns a
// surface status (negative on failure).
int fillParticleSheet(Surface& surface);

}  // namespace kalimo
