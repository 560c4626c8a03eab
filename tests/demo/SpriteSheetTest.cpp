#include "demo/SpriteSheet.h"
#include "player/ParticleSheet.h"
#include "player/Surface.h"

#include <gtest/gtest.h>

namespace kalimo {
namespace {

bool isKey(QRgb c) { return (c & 0xFFFFFF) == 0; }

TEST(SpriteSheet, HasTheSheetSizeAndABlackKeyOutsideTheSprites) {
    const QImage sheet = makeSpriteSheet();
    ASSERT_EQ(sheet.width(), kSpriteSheetWidth);
    ASSERT_EQ(sheet.height(), kSpriteSheetHeight);
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x) {
            if (x >= kSpriteColumns * kSpriteCell || y >= kSpriteRows * kSpriteCell) {
                ASSERT_TRUE(isKey(sheet.pixel(x, y))) << "outside the grid at " << x << "," << y;
            }
        }
}

// A particle copies its whole 40×40 cell with the black key: each cell must hold a sprite, keep
// its border ring and corners on the key (no sprite runs into a neighbour), and no sprite pixel
// may fall on the key once reduced to 5-6-5, or holes would appear in it.
TEST(SpriteSheet, EveryCellHoldsOneWholeSpriteOnTheKey) {
    const QImage sheet = makeSpriteSheet();
    for (int row = 0; row < kSpriteRows; ++row) {
        for (int column = 0; column < kSpriteColumns; ++column) {
            const int x0 = column * kSpriteCell, y0 = row * kSpriteCell;
            int drawn = 0;
            for (int y = 0; y < kSpriteCell; ++y) {
                for (int x = 0; x < kSpriteCell; ++x) {
                    const QRgb c = sheet.pixel(x0 + x, y0 + y);
                    const bool border = x == 0 || y == 0 || x == kSpriteCell - 1 || y == kSpriteCell - 1;
                    if (border) {
                        ASSERT_TRUE(isKey(c)) << "cell " << column << "," << row << " touches its edge";
                        continue;
                    }
                    if (isKey(c)) continue;
                    ++drawn;
                    ASSERT_NE(toPixel565(std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c))), 0)
                        << "sprite pixel on the key in cell " << column << "," << row;
                }
            }
            EXPECT_GT(drawn, 120) << "cell " << column << "," << row << " is (nearly) empty";
            EXPECT_LT(drawn, 38 * 38) << "cell " << column << "," << row << " is filled";
        }
    }
}

TEST(SpriteSheet, VariantsOfARowDifferAndTheSheetIsTheSameEveryTime) {
    const QImage sheet = makeSpriteSheet();
    EXPECT_EQ(sheet, makeSpriteSheet());
    for (int row = 0; row < kSpriteRows; ++row)
        for (int column = 1; column < kSpriteColumns; ++column)
            EXPECT_NE(sheet.copy(column * kSpriteCell, row * kSpriteCell, kSpriteCell, kSpriteCell),
                      sheet.copy((column - 1) * kSpriteCell, row * kSpriteCell, kSpriteCell, kSpriteCell))
                << "row " << row << " columns " << column - 1 << " and " << column;
}

TEST(SpriteSheet, ThePlayerEmbedsTheDrawnSheetPixelForPixel) {
    EXPECT_EQ(particleSheet(), makeSpriteSheet());
}

TEST(SpriteSheet, FillsTheStartPictureSurfaceWithTheBlackKey) {
    auto surface = Surface::create(kSpriteSheetWidth, kSpriteSheetHeight);
    ASSERT_NE(surface, nullptr);
    ASSERT_EQ(fillParticleSheet(*surface), kSurfaceOk);
    EXPECT_TRUE(surface->hasColorKey());
    EXPECT_EQ(surface->colorKey(), 0);
    const QImage sheet = makeSpriteSheet();
    for (int y = 0; y < kSpriteSheetHeight; y += 3)
        for (int x = 0; x < kSpriteSheetWidth; x += 3)
            ASSERT_EQ(surface->pixel(x, y) == 0, isKey(sheet.pixel(x, y))) << x << "," << y;

    auto wrongSize = Surface::create(400, 800);
    ASSERT_NE(wrongSize, nullptr);
    EXPECT_LT(fillParticleSheet(*wrongSize), 0);
}

}  // namespace
}  // namespace kalimo
