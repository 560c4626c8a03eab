// Skins: the gradient band's rows and the choice of a skin from the stored value.
#include "shell/Skin.h"

#include <gtest/gtest.h>

namespace kalimo {
namespace {

TEST(SkinTest, GradientRowsTruncateAndStopAtTheLastRow) {
    struct Case {
        int skin, row;
        Rgb expected;
    } cases[] = {
        {1, 0, {230, 238, 253}},
        {1, 10, {220, 231, 253}},
        {1, 59, {171, 196, 253}},   // 238 - 41.3 = 196.7 is cut, not rounded
        {1, 400, {171, 196, 253}},  // the rest of the face takes row 59
        {3, 10, {72, 220, 127}},
        {4, 59, {240, 107, 109}},
        {5, 59, {240, 207, 240}},
        {6, 3, {80, 31, 31}},
        {2, -5, {150, 182, 253}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gradientRow(skinFor(c.skin), c.row), c.expected) << "skin " << c.skin << " row " << c.row;
}

TEST(SkinTest, OutOfRangeValuesBecomeTheFirstSkin) {
    for (int stored : {0, -1, 7, 1000}) EXPECT_EQ(normaliseSkin(stored), 1) << stored;
    for (int stored = 1; stored <= kSkinCount; ++stored) {
        EXPECT_EQ(normaliseSkin(stored), stored);
        EXPECT_EQ(skinFor(stored).number, stored);
    }
    EXPECT_STREQ(skinFor(6).name, "■ 咖啡色");
    EXPECT_EQ(skinFor(1).tabSelectedText, (Rgb{50, 120, 255}));
}

}  // namespace
}  // namespace kalimo
