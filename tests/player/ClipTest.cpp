#include "player/Clip.h"

#include <gtest/gtest.h>

namespace kalimo {
namespace {

TEST(ClipTest, TargetAndSourceAreCutTogether) {
    struct Case {
        Rect target, source;
        bool visible;
        Rect clippedTarget, clippedSource;
    };
    const Case cases[] = {
        {{10, 10, 50, 50}, {0, 0, 40, 40}, true, {10, 10, 50, 50}, {0, 0, 40, 40}},
        {{-10, 0, 30, 40}, {100, 0, 140, 40}, true, {0, 0, 30, 40}, {110, 0, 140, 40}},
        {{0, -15, 40, 25}, {0, 200, 40, 240}, true, {0, 0, 40, 25}, {0, 215, 40, 240}},
        {{1000, 0, 1040, 40}, {0, 0, 40, 40}, true, {1000, 0, 1024, 40}, {0, 0, 24, 40}},
        {{0, 750, 40, 790}, {5, 5, 45, 45}, true, {0, 750, 40, 768}, {5, 5, 45, 23}},
        {{-20, -20, 1100, 800}, {0, 0, 1120, 820}, true, {0, 0, 1024, 768}, {20, 20, 1044, 788}},
        {{-40, 0, 0, 40}, {0, 0, 40, 40}, false, {}, {}},
        {{1024, 0, 1064, 40}, {0, 0, 40, 40}, false, {}, {}},
        {{0, -40, 40, 0}, {0, 0, 40, 40}, false, {}, {}},
        {{0, 768, 40, 808}, {0, 0, 40, 40}, false, {}, {}},
    };
    for (const Case& c : cases) {
        Rect t = c.target, s = c.source;
        ASSERT_EQ(clipToOutput(t, s, 1024, 768), c.visible) << t.left << "," << t.top;
        if (!c.visible) continue;
        EXPECT_EQ(t, c.clippedTarget);
        EXPECT_EQ(s, c.clippedSource);
    }
}

TEST(ClipTest, SourceIsKeptInsideItsSurface) {
    Rect t{100, 100, 200, 200}, s{1550, -20, 1650, 80};
    ASSERT_TRUE(clipPair(t, s, 1024, 768, 1600, 1200));
    EXPECT_EQ(s, (Rect{1550, 0, 1600, 80}));
    EXPECT_EQ(t, (Rect{100, 120, 150, 200}));
}

TEST(ClipTest, StretchedCopyDrawsOnlyTheVisiblePart) {
    auto dst = Surface::create(100, 100);
    auto src = Surface::create(10, 10);
    dst->clearRaw(0);
    src->clearRaw(0x1234);
    ASSERT_EQ(stretchClipped(dst.get(), Rect{-50, -50, 50, 50}, src.get(), Rect{0, 0, 10, 10}, false), 0);
    EXPECT_EQ(dst->pixel(0, 0), 0x1234);
    EXPECT_EQ(dst->pixel(49, 49), 0x1234);
    EXPECT_EQ(dst->pixel(50, 50), 0);
    // A source reaching past its surface draws the part that exists.
    dst->clearRaw(0);
    ASSERT_EQ(stretchClipped(dst.get(), Rect{0, 0, 40, 40}, src.get(), Rect{5, 5, 15, 15}, false), 0);
    EXPECT_EQ(dst->pixel(0, 0), 0x1234);
    EXPECT_EQ(dst->pixel(39, 39), 0);
}

}  // namespace
}  // namespace kalimo
