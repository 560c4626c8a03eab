#include "player/GradientMasks.h"
#include "player/SoftMask.h"
#include "player/Surface.h"

#include <gtest/gtest.h>

namespace kalimo {
namespace {

std::uint16_t maskGrey(int green6) { return std::uint16_t(green6 << 5); }

TEST(SoftMaskTest, PixelBlendByMaskAndAlpha) {
    const std::uint16_t bg = toPixel565(200, 100, 40);
    const std::uint16_t card = toPixel565(8, 252, 240);
    // Black mask at full alpha: k = 0 → the card.
    EXPECT_EQ(softMaskPixel(bg, card, maskGrey(0), 100), card);
    // g = 1/63 → k ≈ 0.016 < 0.02: still the card.
    EXPECT_EQ(softMaskPixel(bg, card, maskGrey(1), 100), card);
    // White mask, or alpha 0: k = 1 → the background.
    EXPECT_EQ(softMaskPixel(bg, card, maskGrey(63), 100), bg);
    EXPECT_EQ(softMaskPixel(bg, card, maskGrey(0), 0), bg);
    // g = 62/63 → k ≈ 0.984 ≥ 0.98: the background.
    EXPECT_EQ(softMaskPixel(bg, card, maskGrey(62), 100), bg);
    // Mid: black mask at alpha 50 gives k = 0.5 → each field half way, truncated.
    const std::uint16_t mid = softMaskPixel(bg, card, maskGrey(0), 50);
    EXPECT_EQ(mid >> 11, int(0.5 * (bg >> 11) + 0.5 * (card >> 11)));
    EXPECT_EQ((mid >> 5) & 63, int(0.5 * ((bg >> 5) & 63) + 0.5 * ((card >> 5) & 63)));
    EXPECT_EQ(mid & 31, int(0.5 * (bg & 31) + 0.5 * (card & 31)));
}

TEST(SoftMaskTest, GradientMasks) {
    auto s = Surface::create(800, 800);
    ASSERT_EQ(buildGradientMask(*s, kMaskOval), 0);
    const auto grey = [](int g) { return toPixel565(std::uint8_t(g), std::uint8_t(g), std::uint8_t(g)); };
    EXPECT_EQ(s->pixel(0, 0), 0xFFFF);          // outside the outer ellipse
    EXPECT_EQ(s->pixel(400, 400), grey(2));     // darkest in the middle
    EXPECT_EQ(s->pixel(400, 0), grey(250));     // the first ellipse touches the edge
    // Greys fall toward the middle.
    EXPECT_GT(s->pixel(400, 100) >> 5 & 63, s->pixel(400, 300) >> 5 & 63);

    ASSERT_EQ(buildGradientMask(*s, kMaskRounded), 0);
    EXPECT_EQ(s->pixel(0, 0), 0xFFFF);          // cut off by the rounded corner
    EXPECT_EQ(s->pixel(30, 400), grey(250 - 63));  // inset 30 was first reached at step 63
    EXPECT_EQ(s->pixel(400, 400), grey(2));

    ASSERT_EQ(buildGradientMask(*s, kMaskHard), 0);
    EXPECT_EQ(s->pixel(0, 0), 0xFFFF);
    EXPECT_EQ(s->pixel(5, 400), 0);
    EXPECT_EQ(s->pixel(799, 799), 0xFFFF);
    EXPECT_EQ(s->pixel(400, 400), 0);
}

}  // namespace
}  // namespace kalimo
