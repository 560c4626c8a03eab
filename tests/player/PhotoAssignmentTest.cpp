#include "player/PhotoAssignment.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace kalimo {
namespace {

// Photos given as scales ("0" landscape, "1" portrait), crop rectangles numbered by photo.
std::unique_ptr<SceneModel> modelWith(const std::vector<int>& scales) {
    auto m = std::make_unique<SceneModel>();
    m->photoCount = static_cast<std::uint8_t>(scales.size());
    for (std::size_t i = 0; i < scales.size(); ++i) {
        m->photos[i].scale = static_cast<std::uint8_t>(scales[i]);
        m->photos[i].src = Rect16{static_cast<std::int16_t>(i), 0, 100, 100};
    }
    return m;
}

TEST(PhotoAssignment, OrientationChoice) {
    struct Case {
        int screen;
        bool slide;
        int landscape, portrait;
        std::array<std::uint8_t, 3> slides;
        int expected;
    } cases[] = {
        {0, false, 3, 3, {1, 1, 0}, kLandscape},  // both left: even screens landscape
        {1, false, 3, 3, {1, 1, 0}, kPortrait},   // odd screens portrait
        {1, false, 3, 0, {1, 1, 0}, kLandscape},  // only landscape left
        {0, false, 0, 2, {1, 1, 0}, kPortrait},
        {0, true, 1, 3, {1, 1, 0}, kPortrait},    // a slide screen needs more than one
        {1, true, 2, 2, {1, 1, 0}, kPortrait},
        {0, false, 3, 3, {0, 1, 0}, kPortrait},   // no landscape slide at all: portrait
        {0, false, 3, 3, {0, 0, 1}, kLandscape},  // N slides serve landscape screens
        {1, false, 3, 3, {1, 0, 0}, kLandscape},  // no portrait slide: landscape
        {1, false, 0, 3, {0, 0, 0}, kLandscape},  // no slides at all
    };
    for (const Case& c : cases)
        EXPECT_EQ(chooseOrientation(c.screen, c.slide, c.landscape, c.portrait, c.slides), c.expected)
            << "screen " << c.screen << " L=" << c.landscape << " P=" << c.portrait;
}

TEST(PhotoAssignment, SlidesOfAGroupAreNotRepeatedUntilAllWereShown) {
    AssignmentState state;
    const std::array<std::uint8_t, 3> counts{4, 0, 0};
    auto random = seededRandom(7);
    for (int round = 0; round < 3; ++round) {
        std::set<int> seen;
        for (int i = 0; i < 4; ++i) {
            SlideChoice c = chooseSlide(kLandscape, counts, state, random);
            EXPECT_EQ(c.group, kSlideGroupH);
            EXPECT_FALSE(c.plain);
            seen.insert(c.index);
        }
        EXPECT_EQ(seen.size(), 4u) << "round " << round;
    }
}

TEST(PhotoAssignment, SlideChoiceFindsAWayOutWhenItsGroupsAreSpent) {
    // V = 1, N = 1, H = 2: a portrait screen takes V slide 0, a landscape screen then takes N slide
    // 0. Nothing is emptied because H still has a free slide, so the next portrait screen finds V
    // and N both spent: it starts the portrait slides over.
    const std::array<std::uint8_t, 3> counts{2, 1, 1};
    AssignmentState state;
    state.used[kSlideGroupV].add(0);
    state.used[kSlideGroupN].add(0);
    auto random = seededRandom(1);
    SlideChoice c = chooseSlide(kPortrait, counts, state, random);
    EXPECT_FALSE(c.plain);
    EXPECT_EQ(c.group, kSlideGroupV);
    EXPECT_EQ(c.index, 0);

    // Long runs with any mix of orientations always end (and stay inside the groups).
    for (std::uint32_t seed = 0; seed < 50; ++seed) {
        AssignmentState s;
        auto r = seededRandom(seed);
        for (int i = 0; i < 40; ++i) {
            SlideChoice pick = chooseSlide(static_cast<int>(r() % 2), counts, s, r);
            ASSERT_LT(pick.index, counts[pick.group]);
        }
    }
}

TEST(PhotoAssignment, TemplateWithoutSlidesGetsAPlainSlide) {
    AssignmentState state;
    auto random = seededRandom(3);
    SlideChoice c = chooseSlide(kPortrait, {0, 0, 0}, state, random);
    EXPECT_TRUE(c.plain);
    EXPECT_EQ(c.group, kSlideGroupV);
    EXPECT_EQ(c.index, 0);

    // A slide screen then shows its photo on the centred stage, without frame, on its own BG.
    auto m = modelWith({0, 0, 0, 0});
    m->screens[0].slideScreen = 1;
    m->screens[0].photoCount = 1;
    m->screens[0].bg = 4;
    AssignmentState s = startAssignment(*m, false);
    assignScreen(*m, 0, ScreenBuildParams{240, centredStage(1366, 768)}, s, random);
    const ScreenRecord& screen = m->screens[0];
    EXPECT_EQ(screen.bg, 4);
    EXPECT_EQ(screen.slideFramePhotoNum, 0);
    EXPECT_EQ(screen.slideFramePos, (Rect16{171, 0, 1024, 768}));
    EXPECT_EQ(screen.frameCount, 240 + 310);
    EXPECT_EQ(m->slides[screen.slideGroup][screen.slideIndex].framePos, (Rect16{171, 0, 1024, 768}));
}

TEST(PhotoAssignment, TableOrderTakesTheLowestFreshPhotosOfTheOrientation) {
    auto m = modelWith({1, 0, 0, 1, 0});
    AssignmentState state = startAssignment(*m, false);
    EXPECT_EQ(state.landscapeLeft, 3);
    EXPECT_EQ(state.portraitLeft, 2);
    ScreenRecord& screen = m->screens[0];
    screen.photoCount = 2;
    assignPhotos(*m, screen, kLandscape, state, seededRandom(1));
    EXPECT_EQ(screen.slideCount, 2);
    EXPECT_EQ(screen.slidePhotos[0], 1);
    EXPECT_EQ(screen.slidePhotos[1], 2);
    EXPECT_EQ(screen.slidePhotoSrc[1], m->photos[2].src);
    EXPECT_EQ(screen.slidePhotoScale[0], 0);
    EXPECT_TRUE(m->photos[1].used);
    EXPECT_FALSE(m->photos[4].used);
    EXPECT_EQ(state.landscapeLeft, 1);
    EXPECT_EQ(state.portraitLeft, 2);
}

TEST(PhotoAssignment, ExtraSlotsReusePhotosWithoutTakingThem) {
    auto m = modelWith({0, 0, 1, 1});
    AssignmentState state = startAssignment(*m, false);
    ScreenRecord& screen = m->screens[0];
    screen.photoCount = 4;  // only two landscape photos
    auto random = seededRandom(11);
    assignPhotos(*m, screen, kLandscape, state, random);
    EXPECT_EQ(screen.slideCount, 2);
    EXPECT_EQ(screen.slidePhotos[0], 0);
    EXPECT_EQ(screen.slidePhotos[1], 1);
    // Slots 2 and 3 are filled with photos not on the screen yet, here the portrait ones...
    std::set<int> extra{screen.slidePhotos[2], screen.slidePhotos[3]};
    EXPECT_EQ(extra, (std::set<int>{2, 3}));
    EXPECT_EQ(screen.slidePhotoScale[2], 1);
    // ...which stay free for the next screen.
    EXPECT_FALSE(m->photos[2].used);
    EXPECT_FALSE(m->photos[3].used);
    EXPECT_EQ(state.portraitLeft, 2);

    // More slots than photos: the rest repeat the regular picks.
    ScreenRecord& wide = m->screens[1];
    wide.photoCount = 8;
    assignPhotos(*m, wide, kPortrait, state, random);
    EXPECT_EQ(wide.slideCount, 2);
    for (int j = 4; j < 8; ++j) EXPECT_TRUE(wide.slidePhotos[j] == 2 || wide.slidePhotos[j] == 3) << j;
}

TEST(PhotoAssignment, SlideScreenFramesItsFirstPhotoOutsideTheSlots) {
    auto m = modelWith({1, 1, 1});
    AssignmentState state = startAssignment(*m, false);
    ScreenRecord& screen = m->screens[0];
    screen.slideScreen = 1;
    screen.photoCount = 1;
    assignPhotos(*m, screen, kPortrait, state, seededRandom(2));
    EXPECT_EQ(screen.mainPhoto, 0);
    EXPECT_EQ(screen.slideCount, 1);
    EXPECT_EQ(screen.slidePhotos[0], 1);
    EXPECT_EQ(state.portraitLeft, 1);
    EXPECT_TRUE(photosUsedUp(true, state));
    EXPECT_FALSE(photosUsedUp(false, state));
}

TEST(PhotoAssignment, RandomOrderUsesEveryPhotoOnce) {
    auto m = modelWith({0, 0, 0, 0, 0, 0});
    AssignmentState state = startAssignment(*m, true);
    std::set<int> seen;
    auto random = seededRandom(5);
    for (int k = 0; k < 3; ++k) {
        ScreenRecord& screen = m->screens[std::size_t(k)];
        screen.photoCount = 2;
        assignPhotos(*m, screen, kLandscape, state, random);
        EXPECT_EQ(screen.slideCount, 2);
        seen.insert(screen.slidePhotos[0]);
        seen.insert(screen.slidePhotos[1]);
    }
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_TRUE(photosUsedUp(false, state));
}

TEST(PhotoAssignment, AlbumWithoutPhotosDoesNotFail) {
    auto m = modelWith({});
    AssignmentState state = startAssignment(*m, true);
    ScreenRecord& screen = m->screens[0];
    screen.photoCount = 3;
    screen.slideScreen = 1;
    assignPhotos(*m, screen, kLandscape, state, seededRandom(9));
    EXPECT_EQ(screen.slideCount, 0);
    EXPECT_EQ(screen.slidePhotos[2], 0);
    EXPECT_TRUE(photosUsedUp(true, state));
}

TEST(PhotoAssignment, UnknownSlideScreenValueIsAPlainScreen) {
    auto m = modelWith({0, 0});
    m->slideCount = {1, 0, 0};
    m->screens[0].slideScreen = 2;
    m->screens[0].photoCount = 1;
    m->screens[0].frameCount = 500;
    AssignmentState state = startAssignment(*m, false);
    auto random = seededRandom(4);
    assignScreen(*m, 0, ScreenBuildParams{}, state, random);
    EXPECT_EQ(m->screens[0].slideScreen, 0);
    EXPECT_EQ(m->screens[0].frameCount, 500);
    EXPECT_EQ(m->screens[0].slidePhotos[0], 0);
}

}  // namespace
}  // namespace kalimo
