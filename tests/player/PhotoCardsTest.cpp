#include "player/PhotoCards.h"

#include "EngineFixture.h"

#include <gtest/gtest.h>

namespace kalimo {
namespace {

using test::EngineFixture;

TEST(PhotoCardsTest, PortraitCardIsNoWiderThanThePhoto) {
    SmallPhotoRecord r;
    r.size = Rect16{0, 0, 700, 500};
    int w = 0, h = 0;
    cardSize(r, true, w, h);
    EXPECT_EQ(w, 576);
    EXPECT_EQ(h, 500);
    cardSize(r, false, w, h);
    EXPECT_EQ(w, 700);
}

struct CardMotion : EngineFixture {
    PathPoints path{};
    CardState s;
    void step(int n = 1) {
        for (int i = 0; i < n; ++i) {
            ++s.stepCount;
            moveCard(*engine, path, s, false);
        }
    }
};

TEST_F(CardMotion, CardSnapsToAPointItPasses) {
    start();
    path[0] = PathPoint{0, 0, 25, 0};
    path[1] = PathPoint{31, 0, 0, 0};
    s.x = 0;
    step(12);
    EXPECT_EQ(s.x, 30);
    EXPECT_EQ(s.segment, 0);
    step();
    EXPECT_EQ(s.x, 31);
    EXPECT_EQ(s.segment, 1);
    EXPECT_EQ(s.stepCount, 0u);
    step(5);
    EXPECT_EQ(s.x, 31);
}

TEST_F(CardMotion, FloatingCardWaitsTwoFramesAfterABounce) {
    start();
    path[0] = PathPoint{100, 100, 1, 0};
    s.x = 100;
    s.y = 100;
    s.originX = 100;
    s.originY = 100;
    s.floatParam = Quad{20, 1, 0, 100};   // 10 px per frame, bounce after 20 px
    s.waitReload = 2;
    step(3);
    EXPECT_EQ(s.x, 130);
    EXPECT_EQ(s.floatParam[2], 180);      // turned back
    EXPECT_EQ(s.bounceMark, 1);
    step(2);
    EXPECT_EQ(s.x, 130);                  // stands while the wait counter runs down
    step();
    EXPECT_EQ(s.x, 120);
}

TEST_F(EngineFixture, ReverseCardIsTheMirrorImage) {
    addCard(0, 100, 100, 200, 150).reverse = 1;
    start();
    // Photo: left half blue, right half red.
    Surface* photo = engine->pool().photo(0);
    photo->clearRaw(test::kBlue);
    photo->fillRect(Rect{512, 0, 1024, 768}, test::kRed);
    engine->startScreen(0);
    engine->drawFrame();
    Surface* front = engine->pool().frontCard(0);
    Surface* back = engine->pool().reverseCard(0);
    EXPECT_EQ(front->pixel(0, 0), test::kBlue);
    EXPECT_EQ(front->pixel(199, 149), test::kRed);
    EXPECT_EQ(back->pixel(0, 0), test::kRed);
    EXPECT_EQ(back->pixel(199, 149), test::kBlue);
}

TEST_F(EngineFixture, WhitePhotoPixelsShowTheBlankNotAHole) {
    addCard(0, 100, 100, 200, 150);
    start();
    engine->pool().photo(0)->clearRaw(test::kWhite);
    engine->startScreen(0);
    engine->drawFrame();
    EXPECT_EQ(at(150, 150), toPixel565(250, 250, 250));
}

TEST_F(EngineFixture, PortraitCardIsNarrowedWhenBuilt) {
    model->screens[0].slidePhotoScale[0] = 1;
    model->screens[0].slidePhotoSrc[0] = Rect16{0, 0, 576, 768};
    addCard(0, 0, 0, 700, 500);
    start();
    engine->drawFrame();
    EXPECT_EQ(engine->state().front[0].w, 576);
    EXPECT_EQ(at(575, 10), test::kBlue);
    EXPECT_EQ(at(577, 10), test::kRed);   // background beside the card
}

TEST_F(EngineFixture, RotatedCardKeepsItsTurnedSize) {
    addCard(0, 100, 100, 200, 100).rotateAngle[0] = 90;
    start();
    engine->drawFrame();
    EXPECT_EQ(engine->state().front[0].outW, 100);
    EXPECT_EQ(engine->state().front[0].outH, 200);
    EXPECT_EQ(at(150, 250), test::kBlue);
    EXPECT_EQ(at(250, 150), test::kRed);
}

}  // namespace
}  // namespace kalimo
