#include "player/Cartoons.h"

#include <gtest/gtest.h>

namespace kalimo {
namespace {

TEST(CartoonsTest, SpriteCellFollowsRateRowAndFrameCount) {
    CartoonRecord c;
    c.pos = Rect16{10, 20, 40, 30};
    c.frameCount = 8;
    c.row = 4;
    c.rate = 2;
    // Each cell shows for two frames, the eight cells repeat, four cells per sheet row.
    const int expected[] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 0, 0};
    for (int r = 0; r < 18; ++r) {
        const int e = expected[r];
        const Rect cell = cartoonCell(c, std::uint32_t(r));
        EXPECT_EQ(cell, (Rect{10 + (e % 4) * 40, 20 + (e / 4) * 30, 10 + (e % 4) * 40 + 40, 20 + (e / 4) * 30 + 30}))
            << "r=" << r;
    }
    // Cell 5: column 1 of row 1.
    EXPECT_EQ(cartoonCell(c, 10).left, 10 + 40);
    EXPECT_EQ(cartoonCell(c, 10).top, 20 + 30);
}

TEST(CartoonsTest, ZeroRateRowOrCountIsTakenAsOne) {
    CartoonRecord c;
    c.pos = Rect16{0, 0, 10, 10};
    c.frameCount = 0;
    c.row = 0;
    c.rate = 0;
    EXPECT_EQ(cartoonCell(c, 12345), (Rect{0, 0, 10, 10}));
}

TEST(CartoonsTest, AlphaPathSteps) {
    AlphaPath path{};
    path[0] = AlphaStep{-5, 0, 40, 255, 60};
    EXPECT_EQ(alphaAt(path, 0), 255);   // above 254: drawn opaque
    EXPECT_EQ(alphaAt(path, 1), 250);
    EXPECT_EQ(alphaAt(path, 39), 60);
    EXPECT_EQ(alphaAt(path, 40), 60);   // held at the limit
    EXPECT_EQ(alphaAt(path, 41), std::nullopt);

    AlphaPath rising{};
    rising[0] = AlphaStep{10, 0, 100, 0, 200};
    rising[1] = AlphaStep{0, 0, 1000, 0, 0};      // a zero step ends the path
    rising[2] = AlphaStep{1, 101, 200, 7, 255};
    EXPECT_EQ(alphaAt(rising, 5), 50);
    EXPECT_EQ(alphaAt(rising, 30), 200);
    EXPECT_EQ(alphaAt(rising, 150), std::nullopt);
}

struct Mover {
    CartoonRecord c;
    CartoonState s;
    int frames = 0;
    void step() {
        ++s.stepCount;
        moveCartoon(c, s, 1024, 768);
        ++frames;
    }
};

TEST(CartoonsTest, PathLandsOnlyOnExactPoints) {
    Mover m;
    m.c.pos = Rect16{0, 0, 10, 10};
    m.c.path[0] = PathPoint{0, 0, 15, 0};
    m.c.path[1] = PathPoint{30, 0, 0, 0};
    resetCartoon(m.c, m.s);
    for (int i = 0; i < 19; ++i) m.step();
    EXPECT_EQ(m.s.segment, 0);
    m.step();
    EXPECT_EQ(m.s.x, 30);
    EXPECT_EQ(m.s.segment, 1);   // landed after 20 frames
    m.step();
    EXPECT_EQ(m.s.x, 30);        // point 1 stands

    Mover past;
    past.c.path[0] = PathPoint{0, 0, 25, 0};
    past.c.path[1] = PathPoint{31, 0, 0, 0};
    resetCartoon(past.c, past.s);
    for (int i = 0; i < 12; ++i) past.step();
    EXPECT_EQ(past.s.x, 30);
    past.step();
    EXPECT_EQ(past.s.x, 32);     // steps over 31 and keeps going
    EXPECT_EQ(past.s.segment, 0);
    past.step();
    EXPECT_EQ(past.s.x, 35);
}

TEST(CartoonsTest, LoopShuttlesBetweenTwoPoints) {
    Mover m;
    m.c.loop = 1;
    m.c.path[0] = PathPoint{0, 0, 10, 0};
    m.c.path[1] = PathPoint{5, 0, -10, 0};
    resetCartoon(m.c, m.s);
    for (int i = 0; i < 5; ++i) m.step();
    EXPECT_EQ(m.s.x, 5);
    EXPECT_EQ(m.s.segment, 1);
    for (int i = 0; i < 5; ++i) m.step();
    EXPECT_EQ(m.s.x, 0);
    EXPECT_EQ(m.s.segment, 0);
}

TEST(CartoonsTest, FloatBouncesOffTheScreenEdge) {
    Mover m;
    m.c.pos = Rect16{0, 0, 40, 40};
    m.c.floatParam = Quad{500, 1, 0, 100};   // 10 px per frame to the right, horizontal bounce
    m.c.floatStart = 0;
    m.c.path[0] = PathPoint{900, 100, 1, 0};
    resetCartoon(m.c, m.s);
    int bounced = -1;
    for (int i = 0; i < 20 && bounced < 0; ++i) {
        m.step();
        if (m.s.floatAngle != 0) bounced = m.frames;
    }
    // x + 40 reaches 1024 at x = 990: the 9th frame, where the angle turns to 180.
    EXPECT_EQ(bounced, 9);
    EXPECT_EQ(m.s.floatAngle, 180);
    EXPECT_EQ(m.s.originX, 990);
    m.step();
    EXPECT_EQ(m.s.x, 980);
}

TEST(CartoonsTest, StopsOutsideTheMotionBox) {
    Mover m;
    m.c.path[0] = PathPoint{1495, 0, 100, 0};
    resetCartoon(m.c, m.s);
    m.step();
    EXPECT_EQ(m.s.x, 1505);
    m.step();
    EXPECT_EQ(m.s.x, 1505);
}

TEST(CartoonsTest, ReflectionsByAngleRange) {
    EXPECT_EQ(reflectHorizontal(30, 30), 150);
    EXPECT_EQ(reflectHorizontal(200, 200), 340);
    EXPECT_EQ(reflectHorizontal(400, 400), 400);
    EXPECT_EQ(reflectVertical(90, 90), 270);
    EXPECT_EQ(reflectVertical(-5, -5), -5);
}

}  // namespace
}  // namespace kalimo
