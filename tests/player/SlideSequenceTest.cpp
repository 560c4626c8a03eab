#include "player/SlideSequence.h"

#include "EngineFixture.h"
#include "player/Transitions.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kalimo::test {
namespace {

constexpr std::uint16_t kYellow = toPixel565(255, 255, 0);
constexpr std::uint16_t kCyan = toPixel565(0, 255, 255);

// One screen followed by three slide pages (blue, green, yellow photos; a fourth photo, cyan, is
// the screen's next pick and must never be shown) of 120 frames each. Every transition is the
// centre box: half way through one the middle of the output shows the incoming picture and the
// corners the outgoing one.
struct SlideTimeline : EngineFixture, ::testing::WithParamInterface<int> {
    void SetUp() override {
        EngineFixture::SetUp();
        SceneModel& m = *model;
        m.photoCount = 4;
        ScreenRecord& s = m.screens[0];
        s.frameCount = GetParam();
        s.slideCount = 3;
        for (int i = 0; i < 4; ++i) {
            s.slidePhotos[std::size_t(i)] = std::uint8_t(i);
            s.slidePhotoSrc[std::size_t(i)] = Rect16{0, 0, 1024, 768};
            m.photos[std::size_t(i)].src = Rect16{0, 0, 1024, 768};
        }
        m.transEffectScreenSlider[0] = 16;
        m.transEffectScreenSliderLen = 1;
        m.transEffectSlider[0] = 16;
        m.transEffectSliderLen = 1;
        settings.photoFrames = 120;
        start();
        engine->pool().photo(1)->clearRaw(kGreen);
        engine->pool().photo(2)->clearRaw(kYellow);
        engine->pool().photo(3)->clearRaw(kCyan);
    }
    const EngineState& st() const { return engine->state(); }
    // Draws frames until the composition has used slide frame `frame`.
    void untilSlideFrame(std::uint32_t frame) {
        for (int i = 0; i < 5000 && st().slideFrame != frame; ++i) frames(1);
        ASSERT_EQ(st().slideFrame, frame);
    }
    struct Look {
        std::uint32_t frame;
        int mode;
        std::uint16_t centre, corner;
    };
};

// D = 120, n = 3, L = 970. The long screen has its pages built ahead (the worker is idle after its
// frame 150); the 310-frame screen starts its slides at its frame 150, so they are built at slide
// frame 1. Both must show the three photos in order.
TEST_P(SlideTimeline, ThreePagesOfTwoSecondsEach) {
    EXPECT_EQ(slideSequenceLength(*engine, model->screens[0]), 970u);
    frames(GetParam() - 160);
    EXPECT_EQ(st().slideFrame, kNoFrame);
    const Look looks[] = {
        {75, 1, kBlue, kRed},        // screen to slides, half way
        {149, 1, kBlue, kRed},
        {150, 1, kBlue, kBlue},      // page 1 alone from 150
        {151, 2, kBlue, kBlue},
        {270, 2, kBlue, kBlue},      // ... up to 270
        {271, 2, kGreen, kBlue},     // the first slide-to-slide transition starts at 271
        {346, 2, kGreen, kBlue},
        {419, 2, kGreen, kBlue},
        {420, 2, kGreen, kGreen},    // the pages have moved on
        {540, 2, kGreen, kGreen},
        {616, 2, kYellow, kGreen},
        {690, 2, kYellow, kYellow},
        {810, 2, kYellow, kYellow},
    };
    for (const Look& l : looks) {
        untilSlideFrame(l.frame);
        EXPECT_EQ(st().composeMode, l.mode) << l.frame;
        EXPECT_EQ(at(512, 384), l.centre) << l.frame;
        EXPECT_EQ(at(1, 1), l.corner) << l.frame;
    }
    // At L − 160 the next screen starts and comes in over the last page.
    frames(1);
    EXPECT_EQ(st().composeMode, 3);
    EXPECT_EQ(st().screenFrame, 0u);
    frames(76);
    EXPECT_EQ(st().screenFrame, 76u);
    EXPECT_EQ(at(1, 1), kYellow);
    EXPECT_EQ(at(512, 384), kRed);
    frames(75);
    EXPECT_EQ(st().screenFrame, 151u);
    EXPECT_NE(st().composeMode, 3);
    EXPECT_EQ(at(1, 1), kRed);
}

INSTANTIATE_TEST_SUITE_P(ScreenLengths, SlideTimeline, ::testing::Values(1000, 310));

TEST_F(EngineFixture, NoSlidesEndAtOnce) {
    model->screens[0].slideCount = 0;
    start();
    EXPECT_EQ(slideSequenceLength(*engine, model->screens[0]), 160u);
    frames(841);
    EXPECT_EQ(engine->state().composeMode, 3);
    EXPECT_LE(engine->state().screenFrame, 1u);
}

// The closing run shows only the slide's background; mode 1 draws nothing before slide frame 2.
TEST_F(EngineFixture, ClosingSlidesShowTheBackgroundOnly) {
    model->bgCount = 2;
    ScreenRecord& s = model->screens[0];
    s.slideGroup = kSlideGroupEnd;
    model->slides[kSlideGroupEnd][0].bg = 2;
    start();
    engine->pool().backgroundPicture(2)->clearRaw(kYellow);
    frames(840);
    const std::uint16_t before = at(10, 10);
    frames(2);   // slide frames 1 and 2 composed
    EXPECT_EQ(engine->state().slideFrame, 2u);
    frames(1);
    EXPECT_EQ(at(10, 10), kYellow);
    EXPECT_EQ(at(512, 384), kYellow);
    EXPECT_EQ(before, kRed);
}

// Slide pages with frame pictures. Frame picture 1 is green with a black window; the page is
// looked at once the slides are showing page 1.
struct FramedPages : EngineFixture {
    void SetUp() override {
        EngineFixture::SetUp();
        SceneModel& m = *model;
        m.frameCount = 1;
        m.slideFrameLists[0][0].entries[0] = 1;
        m.slideFrameLists[0][0].length = 1;
        m.slides[0][0].frame = 1;
        m.slides[0][0].framePos = Rect16{200, 150, 400, 300};
        m.slides[0][0].bg = 1;
    }
    // The frame's window at `window` on the output; frame pictures are drawn in the stage's
    // coordinates, so the picture's window lies at `window` less the scene offset.
    void show(int mask, Rect16 window, bool vertical, bool masks = false) {
        SceneModel& m = *model;
        m.frames[0].mask = std::uint8_t(mask);
        m.frames[0].maskPos = window;
        if (m.frames[0].size.w == 0) m.frames[0].size = window;
        ScreenRecord& s = m.screens[0];
        s.slidePhotoScale[0] = vertical ? 1 : 0;
        s.slidePhotoSrc[0] = vertical ? Rect16{0, 0, 576, 768} : Rect16{0, 0, 1024, 768};
        start({}, masks);
        Surface* frame = engine->pool().framePicture(1);
        frame->clearRaw(kGreen);
        const int sx = window.x - settings.sceneOffsetX, sy = window.y - settings.sceneOffsetY;
        frame->fillRect(Rect{sx, sy, sx + window.w, sy + window.h}, kBlackPixel);
        Surface* photo = engine->pool().photo(0);
        photo->fillRect(Rect{0, 0, 8, 8}, kWhite);   // a white corner: shows as near white, not a hole
        frames(840 + 160);
        ASSERT_EQ(engine->state().composeMode, 2);
        ASSERT_EQ(engine->state().build.count, 0);
    }
    std::uint16_t page(int x, int y) { return engine->pool().slidePage(1)->pixel(x, y); }
};

TEST_F(FramedPages, FramePictureKeyedOverThePhoto) {
    // Mask 0 with FRAME_PHOTO_NUM 1: the frame's window part is stretched over the photo with the
    // black key, so its green border covers the photo's edge and the photo shows inside.
    model->slides[0][0].framePhotoNum = 1;
    model->frames[0].size = Rect16{200, 150, 400, 300};
    show(0, Rect16{250, 200, 300, 200}, false);
    // The frame part (green, black from (50,50) of it) over the 400×300 photo place at (200,150).
    EXPECT_EQ(page(210, 160), kGreen);
    EXPECT_EQ(page(400, 300), kBlue);
    EXPECT_EQ(page(10, 10), kRed);      // the slide's background around it
    EXPECT_EQ(page(199, 300), kRed);
}

TEST_F(FramedPages, PhotoWithoutFramePictureKeepsItsWhite) {
    model->slides[0][0].frame = 0;
    show(0, Rect16{0, 0, 0, 0}, false);
    EXPECT_EQ(page(200, 150), kWhite);  // white photo pixels stay white on the white window
    EXPECT_EQ(page(400, 300), kBlue);
    EXPECT_EQ(page(199, 149), kRed);
}

TEST_F(FramedPages, HardWindowShowsThePhotoThroughTheFrame) {
    show(3, Rect16{100, 100, 400, 300}, false);
    EXPECT_EQ(page(250, 250), kBlue);
    EXPECT_EQ(page(499, 399), kBlue);
    EXPECT_EQ(page(99, 250), kGreen);   // the frame covers the whole page
    EXPECT_EQ(page(700, 600), kGreen);
    EXPECT_EQ(page(10, 10), kGreen);
}

// On a wider output the frame picture sits on the stage with the photo windows; the margins
// keep the slide's background.
TEST_F(FramedPages, WideOutputKeepsFrameAndWindowTogether) {
    settings.outputWidth = 1366;
    settings.sceneOffsetX = 171;
    settings.screenSize = 1;
    show(3, Rect16{171 + 100, 100, 400, 300}, false);
    EXPECT_EQ(page(171 + 250, 250), kBlue);
    EXPECT_EQ(page(171 + 99, 250), kGreen);
    EXPECT_EQ(page(171 + 500, 250), kGreen);
    EXPECT_EQ(page(100, 250), kRed);
}

TEST_F(FramedPages, WideOutputSoftWindow) {
    settings.outputWidth = 1366;
    settings.sceneOffsetX = 171;
    settings.screenSize = 1;
    show(1, Rect16{171 + 212, 184, 600, 400}, false);
    EXPECT_EQ(page(171 + 213, 185), kBlue);
    EXPECT_EQ(page(171 + 211, 185), kGreen);
    EXPECT_EQ(page(100, 250), kRed);
}

// Soft-masked frames are finished by the worker. Without gradient masks the photo fills its
// window plainly, which shows the window's geometry: when the photo cannot fill the frame's
// window, a portrait photo is centred in it and a landscape one keeps its top-left corner.
struct WindowCase {
    int mask;
    bool vertical;
    Rect16 window;
    Rect photo;         // where the photo lands on the page
};

void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << "mask " << c.mask << (c.vertical ? " portrait" : " landscape") << " window " << c.window.w << "x"
        << c.window.h << " at " << c.window.x << " " << c.window.y;
}

class SoftWindows : public FramedPages, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(SoftWindows, PhotoSitsInTheFittedWindow) {
    const WindowCase& c = GetParam();
    show(c.mask, c.window, c.vertical);
    const Rect& p = c.photo;
    EXPECT_EQ(page(p.left + 10, p.top + 10), kBlue);
    EXPECT_EQ(page(p.right - 1, p.bottom - 1), kBlue);
    if (p.left > 0) {
        EXPECT_EQ(page(p.left - 1, p.bottom - 1), p.left - 1 < c.window.x ? kGreen : kBlackPixel);
    }
    EXPECT_EQ(page(p.right - 10, p.top - 1), p.top - 1 < c.window.y ? kGreen : kBlackPixel);
    EXPECT_EQ(page(p.right - 10, p.bottom), p.bottom >= c.window.y + c.window.h ? kGreen : kBlackPixel);
    EXPECT_EQ(page(5, 5), kGreen);       // the frame picture covers the page's background
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoftWindows,
    ::testing::Values(
        // 4:1 windows: a landscape photo fits 1024×192, a portrait one 576×192.
        WindowCase{1, false, Rect16{0, 100, 1100, 275}, Rect{0, 100, 1024, 292}},
        WindowCase{2, true, Rect16{100, 100, 800, 200}, Rect{212, 104, 788, 296}},
        // A window the photo fills keeps its size.
        WindowCase{1, false, Rect16{212, 184, 600, 400}, Rect{212, 184, 812, 584}}));

TEST_F(FramedPages, SoftMaskBlendsThePhotoIntoTheFrame) {
    show(1, Rect16{212, 184, 600, 400}, false, true);
    EXPECT_EQ(page(512, 384), kBlue);           // the oval's dark middle lets the photo through
    EXPECT_EQ(page(213, 185), kBlackPixel);     // its white corner keeps the frame's window
    const std::uint16_t edge = page(250, 384);  // in between, a mix
    EXPECT_NE(edge, kBlue);
    EXPECT_NE(edge, kBlackPixel);
    EXPECT_EQ(edge >> 11, 0);                   // of black and blue: no red, no green
    EXPECT_EQ((edge >> 5) & 0x3F, 0);
}

}  // namespace
}  // namespace kalimo::test
