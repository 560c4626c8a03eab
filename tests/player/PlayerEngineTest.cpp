#include "player/PlayerEngine.h"

#include "EngineFixture.h"
#include "player/ShowRenderer.h"
#include "player/SlideSequence.h"
#include "tests/support/Application.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <vector>

namespace kalimo {
namespace {

using test::EngineFixture;
using test::kBlue;
using test::kGreen;
using test::kRed;

EngineOptions fixedWork(int columns, std::uint32_t seed = 1) {
    EngineOptions o;
    o.columnsPerBuildStep = columns;
    o.seed = seed;
    return o;
}

TEST_F(EngineFixture, FrameShowsBackgroundCartoonAndCard) {
    addCartoon(0, 100, 100);
    addCard(0, 300, 200, 200, 150);
    start();
    ASSERT_EQ(engine->drawFrame(), 0);
    EXPECT_EQ(at(50, 50), kRed);      // background
    EXPECT_EQ(at(110, 110), kGreen);  // the cartoon's green cell
    EXPECT_EQ(at(99, 110), kRed);
    EXPECT_EQ(at(140, 110), kRed);    // the cell is 40 wide
    EXPECT_EQ(at(350, 250), kBlue);   // the photo card
    EXPECT_EQ(at(499, 349), kBlue);
    EXPECT_EQ(at(500, 350), kRed);
    // The frame reached the display.
    auto* display = static_cast<OffscreenDisplay*>(engine->display());
    EXPECT_EQ(display->framesPresented(), 1);
    EXPECT_EQ(display->lastFrame()->pixel(350, 250), kBlue);
}

TEST_F(EngineFixture, LayersAreDrawnInOrder) {
    // Cartoon 0 under the photos, cartoon 1 over them, both overlapping the card.
    addCartoon(0, 300, 200).foreground = 0;
    addCartoon(1, 460, 200).foreground = 1;
    addCard(0, 300, 200, 200, 150);
    start();
    engine->drawFrame();
    EXPECT_EQ(at(310, 210), kBlue);
    EXPECT_EQ(at(470, 210), kGreen);
}

TEST_F(EngineFixture, BackgroundIsCutForTheOutputSize) {
    start();
    Surface* bg = engine->pool().backgroundPicture(1);
    bg->fillRect(Rect{43, 0, 44, 1}, kGreen);   // first pixel of the (43,0) cut
    bg->fillRect(Rect{0, 16, 1, 17}, kBlue);    // first pixel of the (0,16) cut
    engine->drawFrame();
    EXPECT_EQ(at(0, 0), kGreen);
    settings.screenSize = 1;
    engine->drawFrame();
    EXPECT_EQ(at(0, 0), kBlue);
}

TEST_F(EngineFixture, NoBackgroundBeforeItsStartFrame) {
    model->screens[0].bgStartFrame = 2;
    start();
    frames(2);
    EXPECT_EQ(at(10, 10), 0);
    frames(1);
    EXPECT_EQ(at(10, 10), kRed);
}

TEST_F(EngineFixture, SlidesStartBeforeTheScreenEndsAndCoverIt) {
    start();
    const std::uint32_t f = 1000;   // the fixture's screen length
    frames(int(f) - 160);
    EXPECT_EQ(engine->state().composeMode, 0);
    EXPECT_EQ(engine->state().slideFrame, kNoFrame);
    frames(1);  // screen frame F − 160
    EXPECT_EQ(engine->state().composeMode, 1);
    EXPECT_EQ(engine->state().slideFrame, 1u);
    frames(149);
    EXPECT_EQ(engine->state().composeMode, 1);
    EXPECT_EQ(engine->state().screenFrame, f - 10);
    frames(1);  // 150 frames into the slides the screen layer stops
    EXPECT_EQ(engine->state().composeMode, 2);
    EXPECT_EQ(engine->state().screenFrame, kNoFrame);
    frames(1);
    EXPECT_EQ(engine->state().screenFrame, kNoFrame);
}

TEST_F(EngineFixture, ShowCyclesThroughItsScreens) {
    model->screenCount = 2;
    model->screens[1] = model->screens[0];
    model->screens[0].frameCount = 400;
    model->screens[0].slideCount = 0;   // L = 160: the next screen starts as the slides begin
    model->screens[1].frameCount = 400;
    model->screens[1].slideCount = 0;
    start();
    frames(241);   // screen frame 240 = F − 160
    EXPECT_EQ(engine->state().currentScreen, 1);
    EXPECT_EQ(engine->state().composeMode, 3);
    frames(151);
    EXPECT_EQ(engine->state().composeMode, 0);   // the new screen drew its frame 150
    frames(90);
    EXPECT_EQ(engine->state().currentScreen, 0);
}

TEST_F(EngineFixture, ScreenOrder) {
    start();
    model->screenCount = 3;
    model->endScreenFlag = 0;
    EXPECT_EQ(engine->nextScreen(0), 1);
    EXPECT_EQ(engine->nextScreen(2), 0);
    model->endScreenFlag = 1;
    EXPECT_EQ(engine->nextScreen(2), kClosingScreen);
    EXPECT_EQ(engine->nextScreen(kClosingScreen), 0);
    model->screenCount = 19;
    EXPECT_EQ(engine->nextScreen(18), kClosingScreen);
}

TEST_F(EngineFixture, SlideSequenceLength) {
    start();
    ScreenRecord& s = model->screens[0];
    s.slideCount = 3;
    settings.photoFrames = 120;
    EXPECT_EQ(slideSequenceLength(*engine, s), 970u);
    s.slideGroup = kSlideGroupEnd;
    EXPECT_EQ(slideSequenceLength(*engine, s), 3u * 210 + 160);
}

TEST_F(EngineFixture, ShortScreenStillReachesItsSlides) {
    model->screens[0].frameCount = 100;
    model->screens[0].slideCount = 0;
    model->screenCount = 1;
    start();
    frames(101);
    // The screen started its (empty) slide sequence at its last frame and began again.
    EXPECT_EQ(engine->state().composeMode, 3);
    EXPECT_EQ(engine->state().screenFrame, 0u);
}

TEST_F(EngineFixture, HardwareEffectsGateThreeDCartoonsAndAlpha) {
    CartoonRecord& solid = addCartoon(0, 100, 100);
    solid.run3d = 1;
    CartoonRecord& faded = addCartoon(1, 300, 100);
    faded.alphaPath[0] = AlphaStep{1, 0, 1000, 128, 128};
    settings.hardwareEffects = false;
    start();
    engine->drawFrame();
    EXPECT_EQ(at(110, 110), kRed);    // 3D cartoon skipped
    EXPECT_EQ(at(310, 110), kGreen);  // no alpha: opaque

    settings.hardwareEffects = true;
    engine->startScreen(0);
    engine->drawFrame();
    EXPECT_EQ(at(110, 110), kGreen);
    const std::uint16_t mixed = at(310, 110);
    EXPECT_NE(mixed, kGreen);
    EXPECT_NE(mixed, kRed);
    EXPECT_NEAR(mixed >> 11, 31 * 127 / 255, 1);        // red field about half
    EXPECT_NEAR((mixed >> 5) & 63, 63 * 128 / 255, 1);  // green field about half
}

TEST_F(EngineFixture, SoftMaskIsBuiltInSlicesAndBlendsTheCard) {
    SmallPhotoRecord& r = addCard(0, 100, 100, 400, 300);
    r.mask = 1;   // oval
    start(fixedWork(50), true);
    engine->drawFrame();
    EXPECT_EQ(engine->state().build.count, 1);
    int steps = 0;
    while (engine->state().build.count != 0 && steps < 100) {
        engine->buildStep();
        ++steps;
    }
    // 400 columns at 50 per step, one step to finish the batch.
    EXPECT_EQ(steps, 9);
    Surface* card = engine->pool().frontCard(0);
    EXPECT_EQ(card->pixel(200, 150), kBlue);   // the middle of the oval shows the photo
    EXPECT_EQ(card->pixel(0, 0), kRed);        // outside it the background under the card
    const std::uint16_t edge = card->pixel(30, 150);
    EXPECT_NE(edge, kBlue);
    EXPECT_NE(edge, kRed);
}

TEST_F(EngineFixture, NothingIsReplacedWhilePlaying) {
    addCartoon(0, 100, 100).alphaPath[0] = AlphaStep{1, 0, 1000, 100, 200};
    addCard(0, 300, 200, 200, 150).mask = 2;
    settings.hardwareEffects = true;
    start({}, true);
    const auto before = engine->pool().allSurfaces();
    frames(1200);   // through the slides into the next pass of the screen
    EXPECT_EQ(engine->pool().allSurfaces(), before);
}

TEST_F(EngineFixture, StageAndPauseGateDrawing) {
    start();
    settings.stage.advance(settings.stage.load(), kStageLoaded - 1);
    engine->drawFrame();
    EXPECT_EQ(engine->state().globalFrame, 0u);
    settings.stage.advance(settings.stage.load(), kStageLoaded);
    settings.pauseFlag = true;
    engine->drawFrame();
    EXPECT_EQ(engine->state().globalFrame, 0u);

    int saved = 0;
    settings.saveScreenshot = [&](Surface& frame, Surface&) {
        ++saved;
        EXPECT_EQ(frame.pixel(10, 10), kRed);
    };
    settings.screenshotRequest = true;
    engine->drawFrame();   // a screenshot is taken even while paused
    EXPECT_EQ(saved, 1);
    EXPECT_FALSE(settings.screenshotRequest.load());
    EXPECT_EQ(engine->state().globalFrame, 1u);
    settings.pauseFlag = false;
    engine->drawFrame();
    EXPECT_EQ(saved, 1);
}

TEST_F(EngineFixture, MoreCardsThanThePoolHoldsAreSafe) {
    for (int j = 0; j < kMaxSmallPhotos; ++j) addCard(j, 40 * j, 0, 40, 40).mask = 1;
    model->screens[0].smallPhotos[3].selNum = 200;   // names no photo
    start({}, true);
    frames(3);
    EXPECT_EQ(at(20, 20), kBlue);          // middle of a soft-masked card
    EXPECT_EQ(at(40 * 3 + 20, 20), kRed);  // slot 3 has no photo
    EXPECT_EQ(at(40 * 7 + 20, 20), kRed);  // slot 7 has no card surface
    EXPECT_LE(engine->state().build.count, RequestBlock::kCapacity);
}

TEST_F(EngineFixture, DamagedNumbersDrawNothingAndNeverReachPastThePool) {
    CartoonRecord& c = addCartoon(0, 100, 100);
    c.image = 200;                    // no such animation picture
    addCartoon(1, 5000, -9000);       // far outside
    CartoonRecord& big = addCartoon(2, 0, 0);
    big.pos = Rect16{1500, 1100, 400, 400};   // cell reaching past the cache surface
    ScreenRecord& s = model->screens[0];
    s.transFrames[0] = 99;
    s.transFrames[1] = 1;             // no frame pictures in this album
    s.bg = 77;
    start();
    frames(5);
    EXPECT_EQ(at(110, 110), 0);       // no background: black
}

TEST_F(EngineFixture, SameSeedSameShow) {
    SmallPhotoRecord& r = addCard(0, 300, 300, 100, 100);
    r.floatParam = Quad{30, 1, 20, 40};
    r.floatRange = Quad{15, 40, 0, 0};
    r.path[0].vx = 1;
    start(fixedWork(64, 7));
    PlayerSettings otherSettings;
    otherSettings.outputWidth = 1024;
    otherSettings.outputHeight = 768;
    otherSettings.stage.advance(otherSettings.stage.load(), kStagePlaying);
    auto otherModel = std::make_unique<SceneModel>(*model);
    PlayerEngine other(*otherModel, otherSettings, fixedWork(64, 7));
    ASSERT_EQ(other.initDisplay(test::offscreenDisplay), 0);
    other.pool().backgroundPicture(1)->clearRaw(kRed);
    other.pool().animationPicture(1)->clearRaw(test::kWhite);
    other.pool().photo(0)->clearRaw(kBlue);
    other.prepareScenes();
    other.startScreen(0);
    for (int i = 0; i < 300; ++i) {
        engine->drawFrame();
        other.drawFrame();
    }
    EXPECT_EQ(engine->state().front[0].x, other.state().front[0].x);
    EXPECT_EQ(engine->state().front[0].y, other.state().front[0].y);
    EXPECT_EQ(engine->state().front[0].floatRange, other.state().front[0].floatRange);
    EXPECT_NE(engine->state().front[0].bounceMark, 0);
}

// Two screens with cartoons, captions, turned, mirrored, framed and soft-masked cards: whether
// a screen's start is made ahead (while the slides cover the screen layer, and before the first
// frame) or at its first frame, every frame comes out the same.
struct StartAhead : EngineFixture {
    static void SetUpTestSuite() { test::application<QGuiApplication>(); }

    void SetUp() override {
        EngineFixture::SetUp();
        settings.hardwareEffects = true;
        SceneModel& m = *model;
        m.screenCount = 2;
        m.animationCount = 2;
        m.photoCount = 2;
        m.photos[1] = m.photos[0];
        ScreenRecord& s0 = m.screens[0];
        s0.frameCount = 400;
        s0.slidePhotos[1] = 1;
        s0.slidePhotoSrc[1] = Rect16{0, 0, 1024, 768};
        s0.content = 1;
        s0.contentDisplay = Rect16{100, 520, 500, 120};
        s0.contentRate = 2;
        s0.caption.text = "第一屏 first\r\n两行";
        s0.caption.height = 24;
        s0.caption.colour = 0xFFFFFF;
        s0.caption.effect = 3;
        addCartoon(0, 40, 40);
        SmallPhotoRecord& a = addCard(0, 300, 200, 200, 150);
        a.mask = 1;
        a.reverse = 1;
        a.reverseStartFrame = 50;
        a.reverseEndFrame = 300;
        a.reversePath[0] = PathPoint{500, 100, 0, 0};
        addCard(1, 600, 300, 160, 120).rotateAngle[0] = 30;
        ScreenRecord& s1 = m.screens[1];
        s1 = s0;
        s1.caption.text = "第二屏";
        s1.caption.colour = 0x00FFFF;
        s1.cartoons[0].image = 2;
        s1.smallPhotos[0].selNum = 2;
        s1.smallPhotos[0].size = Rect16{0, 0, 240, 180};
        s1.smallPhotos[0].frame = 5;
        s1.smallPhotos[0].frameParamA = 20;
        s1.smallPhotos[0].frameColour = 0x00FF00;
        s1.smallPhotos[1].frame = 3;
        s1.smallPhotos[1].frameParamA = 12;
        s1.smallPhotos[1].frameColour = 0x0000FF;
    }

    static void paint(PlayerEngine& e) {
        SurfacePool& pool = e.pool();
        pool.backgroundPicture(1)->clearRaw(kRed);
        for (int a = 1; a <= 2; ++a) {
            pool.animationPicture(a)->clearRaw(test::kWhite);
            pool.animationPicture(a)->fillRect(Rect{0, 0, 40, 40}, a == 1 ? kGreen : kBlue);
        }
        pool.photo(0)->clearRaw(kBlue);
        pool.photo(1)->clearRaw(kGreen);
        pool.photo(1)->fillRect(Rect{0, 0, 512, 384}, kRed);
    }
};

TEST_F(StartAhead, SameFramesAsAStartMadeAtItsFirstFrame) {
    // Slides of 40 frames leave time to make all of the next start ahead; shorter ones leave it
    // half made (the first card with its photos but not yet its shape and turn) or barely begun.
    for (const int photoFrames : {40, 3, 1}) {
        SCOPED_TRACE(photoFrames);
        settings.photoFrames = photoFrames;
        start(fixedWork(64, 3), true);
        paint(*engine);
        engine->prepareFirstScreen();

        PlayerSettings otherSettings;
        otherSettings.outputWidth = 1024;
        otherSettings.outputHeight = 768;
        otherSettings.hardwareEffects = true;
        otherSettings.photoFrames = photoFrames;
        otherSettings.stage.advance(otherSettings.stage.load(), kStagePlaying);
        auto otherModel = std::make_unique<SceneModel>(*model);
        PlayerEngine other(*otherModel, otherSettings, fixedWork(64, 3));
        ASSERT_EQ(other.initDisplay(test::offscreenDisplay), 0);
        paint(other);
        ASSERT_EQ(other.buildGradientMasks(), 0);
        other.prepareScenes();
        other.startScreen(0);

        int aheadSteps = 0, starts = 0;
        std::vector<int> differing;
        // On to screen 1 and back to screen 0, both started with what was made ahead.
        for (int f = 1; f <= 1200 && (starts < 2 || engine->state().screenFrame < 60); ++f) {
            const int screen = engine->state().currentScreen;
            engine->drawFrame();
            other.drawFrame();
            const EngineState& st = engine->state();
            if (st.currentScreen != screen) ++starts;
            if (st.build.count == 0 && st.build.status != kBuildFinished && engine->buildPending()) ++aheadSteps;
            engine->buildStep();
            // The other engine runs only its queued builds, never the work made ahead.
            if (other.state().build.count != 0 || other.state().build.status == kBuildFinished) other.buildStep();
            if (frameHash(*engine->pool().composition()) != frameHash(*other.pool().composition()))
                differing.push_back(f);
        }
        EXPECT_EQ(starts, 2);
        EXPECT_GE(aheadSteps, photoFrames == 40 ? 6 : 2);   // cache, caption, two cards in two steps each
        EXPECT_TRUE(differing.empty()) << differing.size() << " frames differ, the first " << differing.front();
    }
}

TEST(PlayerEngineTest, DisplayThatCannotBeCreated) {
    auto model = std::make_unique<SceneModel>();
    PlayerSettings settings;
    settings.stage.advance(settings.stage.load(), kStagePlaying);
    PlayerEngine engine(*model, settings);
    EXPECT_EQ(engine.initDisplay([](int, int) { return std::unique_ptr<Display>(); }), 1);
    EXPECT_EQ(engine.pool().composition(), nullptr);
    engine.prepareScenes();
    engine.startScreen(0);
    EXPECT_EQ(engine.drawFrame(), 0);   // draws nothing, fails nothing
    engine.buildStep();
}

}  // namespace
}  // namespace kalimo
