#include "player/Transitions.h"

#include "EngineFixture.h"
#include "player/SlideSequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kalimo::test {
namespace {

std::vector<Rect> patches(int effect, std::uint32_t f, int w = 1024, int h = 768) {
    const TransitionPatches p = transitionPatches(effect, f, w, h);
    return {p.rects.begin(), p.rects.begin() + p.count};
}

bool has(const std::vector<Rect>& v, const Rect& r) { return std::find(v.begin(), v.end(), r) != v.end(); }

TEST(TransitionPatches, CentreBoxAtHalfTime) {
    EXPECT_EQ(patches(16, 75), (std::vector<Rect>{Rect{256, 192, 768, 576}}));
    EXPECT_TRUE(patches(16, 0).empty());
}

// Patch geometry of every effect on a 1024×768 area: how many patches, and some of them exactly.
TEST(TransitionPatches, GeometryTable) {
    struct Case {
        int effect;
        std::uint32_t f;
        int count;
        std::vector<Rect> some;
    };
    const Case cases[] = {
        // 38-row bands; band 0 at 20/30 of 38 = 25 rows centred, bands from 4 on not started.
        {1, 20, 4, {{0, 6, 1024, 31}, {0, 47, 1024, 66}, {0, 130, 1024, 136}}},
        {1, 150, 20, {{0, 0, 1024, 38}, {0, 722, 1024, 760}}},
        // 57-wide bands from the left edge; the last one is cut at the right edge.
        {2, 20, 4, {{0, 0, 28, 768}, {57, 0, 78, 768}}},
        {2, 150, 18, {{969, 0, 1024, 768}}},
        // 39-row bands in pairs from the middle.
        {3, 5, 2, {{0, 367, 1024, 373}, {0, 406, 1024, 412}}},
        {3, 75, 20, {{0, 0, 1024, 39}, {0, 741, 1024, 768}}},
        // 61-wide bands right to left, opening as boxes.
        {4, 25, 5, {{991, 192, 1021, 576}}},
        {4, 150, 17, {{976, 0, 1024, 768}, {0, 0, 61, 768}}},
        {5, 50, 10, {{0, 0, 61, 768}}},
        // 54-wide bands from both edges; the middle band is drawn once.
        {6, 60, 19, {{510, 338, 516, 430}, {0, 0, 54, 768}, {972, 0, 1024, 768}}},
        // 97-pixel blocks.
        {7, 6, 1, {{41, 41, 55, 55}}},
        {7, 150, 88, {{970, 679, 1024, 768}}},
        {8, 15, 8, {{509, 24, 557, 72}, {509, 703, 557, 751}}},
        {8, 40, 33, {{485, 0, 582, 768}, {396, 8, 476, 88}, {590, 8, 670, 88}}},
        {8, 150, 11, {{970, 0, 1024, 768}}},
        {9, 1, 16, {{48, 48, 49, 49}}},
        {9, 150, 88, {}},
        // 86×77 cells: rings 0 and 1 have started at f = 30, ring 2 after it.
        {10, 30, 24, {{355, 318, 419, 375}}},
        {10, 31, 48, {}},
        {10, 150, 120, {{946, 693, 1024, 768}}},
        // Fixed columns, not cut to the area.
        {11, 15, 1, {{640, 307, 800, 460}}},
        {11, 150, 5, {{320, 0, 1120, 768}, {160, 0, 1280, 768}, {0, 0, 1024, 768}}},
        {12, 75, 16, {{0, 0, 64, 384}, {64, 384, 128, 768}}},
        {13, 150, 10, {{0, 684, 1024, 768}}},
        {13, 75, 10, {{0, 0, 512, 76}, {512, 76, 1024, 152}}},
        {14, 75, 2, {{0, 192, 1024, 576}, {256, 0, 768, 768}}},
        {15, 75, 2, {{0, 0, 512, 384}, {512, 384, 1024, 768}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "effect " << c.effect << " f " << c.f);
        const auto got = patches(c.effect, c.f);
        EXPECT_EQ(int(got.size()), c.count);
        for (const Rect& r : c.some)
            EXPECT_TRUE(has(got, r)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

TEST(TransitionPatches, BlockSideFollowsTheAreaShape) {
    // 1366×768: e = 1366 div 11 + 1 = 125, so the first block of effect 7 ends at 125.
    EXPECT_TRUE(has(patches(7, 150, 1366, 768), Rect{0, 0, 125, 125}));
    EXPECT_TRUE(has(patches(7, 150, 1024, 768), Rect{0, 0, 97, 97}));
}

TEST(TransitionPatches, ProgressAndClamping) {
    // Each effect is complete at its last frame, and frames past 150 count as 150.
    const std::pair<int, std::uint32_t> finish[] = {{1, 125}, {2, 125}, {3, 75},  {4, 130},  {5, 130},  {6, 104},
                                                    {7, 142}, {8, 105}, {9, 100}, {10, 100}, {11, 135}, {12, 150},
                                                    {13, 150}, {14, 150}, {15, 150}, {16, 150}};
    for (const auto& [effect, last] : finish) {
        for (const auto& [w, h] : {std::pair{1024, 768}, std::pair{1366, 768}, std::pair{301, 207}}) {
            SCOPED_TRACE(testing::Message() << "effect " << effect << " " << w << "x" << h);
            const auto full = patches(effect, 150, w, h);
            EXPECT_EQ(patches(effect, last, w, h), full);
            EXPECT_EQ(patches(effect, 1000, w, h), full);
            EXPECT_TRUE(patches(effect, 0, w, h).empty());
            for (std::uint32_t f = 0; f <= 150; ++f)
                for (const Rect& r : patches(effect, f, w, h)) {
                    ASSERT_FALSE(r.empty());
                    ASSERT_GE(r.left, 0);
                    ASSERT_GE(r.top, 0);
                    ASSERT_LE(r.bottom, h);
                    if (effect != 11) {
                        ASSERT_LE(r.right, w);
                    }
                }
        }
    }
    EXPECT_TRUE(patches(0, 75).empty());
    EXPECT_TRUE(patches(17, 75).empty());
    EXPECT_TRUE(patches(16, 75, 0, 768).empty());
}

struct TransitionDrawing : EngineFixture {
    std::unique_ptr<Surface> incoming = Surface::create(1024, 768);

    void SetUp() override {
        EngineFixture::SetUp();
        start();
        incoming->clearRaw(kRed);
    }
    TransitionLists& lists() { return engine->state().transitions; }
    void setList(int i, std::initializer_list<int> effects) {
        lists().lists[i].fill(0);
        int n = 0;
        for (int v : effects) lists().lists[i][n++] = std::uint8_t(v);
        lists().length[i] = std::uint8_t(n);
        lists().cursor[i] = 0;
    }
    const Rect full{0, 0, 1024, 768};
};

TEST_F(TransitionDrawing, ScreenToSlidesDrawsOnTheSnapshotAndShowsIt) {
    setList(0, {16});
    Surface* old = engine->pool().oldPage();
    old->clearRaw(kBlue);
    engine->pool().composition()->clearRaw(kGreen);
    drawTransition(*engine, kTransitionScreenSlides, 75, incoming.get(), full, old, full);
    EXPECT_EQ(old->pixel(256, 192), kRed);
    EXPECT_EQ(old->pixel(767, 575), kRed);
    EXPECT_EQ(old->pixel(255, 192), kBlue);
    EXPECT_EQ(old->pixel(768, 575), kBlue);
    EXPECT_EQ(at(512, 384), kRed);
    EXPECT_EQ(at(10, 10), kBlue);
}

TEST_F(TransitionDrawing, EffectNumbersOutsideTheRange) {
    Surface* old = engine->pool().oldPage();
    old->clearRaw(kBlue);
    // No effect at all: the composition keeps the previous frame.
    setList(0, {});
    engine->pool().composition()->clearRaw(kGreen);
    drawTransition(*engine, kTransitionScreenSlides, 150, incoming.get(), full, old, full);
    EXPECT_EQ(at(512, 384), kGreen);
    // An unknown number draws no patches but still shows the outgoing picture.
    setList(0, {17});
    drawTransition(*engine, kTransitionScreenSlides, 150, incoming.get(), full, old, full);
    EXPECT_EQ(at(512, 384), kBlue);
    EXPECT_EQ(old->pixel(512, 384), kBlue);
}

TEST_F(TransitionDrawing, EffectChoiceOfTheThreeKinds) {
    setList(0, {4, 5});
    setList(1, {6, 7, 8});
    setList(2, {9, 10});
    lists().cursor[1] = 2;
    lists().cursor[2] = 1;
    EXPECT_EQ(transitionEffect(*engine, kTransitionScreenSlides), 4);
    EXPECT_EQ(transitionEffect(*engine, kTransitionSlides), 8);
    EXPECT_EQ(transitionEffect(*engine, kTransitionCardEntry), 10);
    advanceTransitionCursor(*engine, 0);
    EXPECT_EQ(transitionEffect(*engine, kTransitionScreenSlides), 5);
    advanceTransitionCursor(*engine, 0);
    EXPECT_EQ(transitionEffect(*engine, kTransitionScreenSlides), 4);

    // A slide with its own list uses entry (slideCounter − 1) mod length, entry 0 before the first page.
    ScreenRecord& s = model->screens[0];
    SlideRecord& g = const_cast<SlideRecord&>(chosenSlide(*model, s));
    g.transEffect[0] = 12;
    g.transEffect[1] = 13;
    g.transEffectLen = 2;
    engine->state().slideScreen = 0;
    for (const auto& [counter, effect] : {std::pair{0, 12}, {1, 12}, {2, 13}, {3, 12}, {4, 13}}) {
        engine->state().slideCounter = std::uint8_t(counter);
        EXPECT_EQ(transitionEffect(*engine, kTransitionSlides), effect) << counter;
    }
    // A screen with its own list uses it at the screen's cursor.
    s.transEffect[0] = 14;
    s.transEffect[1] = 15;
    s.transEffectLen = 2;
    s.transCursor = 1;
    EXPECT_EQ(transitionEffect(*engine, kTransitionCardEntry), 15);
}

TEST_F(TransitionDrawing, CardEntryKeepsTransparentCornersAndLeavesTheComposition) {
    setList(2, {16});
    auto card = Surface::create(200, 100);
    card->clearRaw(kRed);
    card->fillRect(Rect{0, 0, 200, 10}, kWhite);   // a transparent strip on top
    card->setColorKey(Rgb{255, 255, 255});
    auto page = Surface::create(1024, 768);
    page->clearRaw(kGreen);
    engine->pool().composition()->clearRaw(kBlue);
    const Rect target{300, 200, 500, 300};
    drawTransition(*engine, kTransitionCardEntry, 150, card.get(), card->bounds(), page.get(), target);
    EXPECT_EQ(page->pixel(305, 205), kGreen);   // white key: not copied
    EXPECT_EQ(page->pixel(305, 215), kRed);
    EXPECT_EQ(page->pixel(499, 299), kRed);
    EXPECT_EQ(page->pixel(500, 250), kGreen);
    EXPECT_EQ(at(400, 250), kBlue);
    // Half way, the box covers the middle half of the card only.
    page->clearRaw(kGreen);
    drawTransition(*engine, kTransitionCardEntry, 75, card.get(), card->bounds(), page.get(), target);
    EXPECT_EQ(page->pixel(350, 225), kRed);
    EXPECT_EQ(page->pixel(349, 225), kGreen);
    EXPECT_EQ(page->pixel(449, 274), kRed);
    EXPECT_EQ(page->pixel(450, 274), kGreen);
}

// Effect 11's columns are fixed pixel positions: on a narrow card or near a surface's edge, what
// does not fit is skipped, never read or written outside the surfaces.
TEST_F(TransitionDrawing, FixedColumnsStayInsideSmallSurfaces) {
    setList(2, {11});
    auto card = Surface::create(200, 100);
    card->clearRaw(kRed);
    auto page = Surface::create(220, 120);
    for (std::uint32_t f = 0; f <= 150; f += 5) {
        page->clearRaw(kGreen);
        drawTransition(*engine, kTransitionCardEntry, f, card.get(), card->bounds(), page.get(), Rect{10, 10, 210, 110});
        // Only the last column (0 to w) fits the card; it starts at 60.
        EXPECT_EQ(page->pixel(100, 60), f > 60 ? kRed : kGreen) << f;
        EXPECT_EQ(page->pixel(5, 60), kGreen);
        EXPECT_EQ(page->pixel(215, 60), kGreen);
    }
    // An area that reaches past the page: patches that fit are drawn, nothing lands outside the area.
    page->clearRaw(kGreen);
    for (int effect = 1; effect <= 16; ++effect) {
        setList(2, {effect});
        for (std::uint32_t f : {40u, 90u, 150u})
            drawTransition(*engine, kTransitionCardEntry, f, card.get(), card->bounds(), page.get(),
                           Rect{100, 60, 300, 160});
    }
    EXPECT_EQ(page->pixel(100, 60), kRed);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 220; ++x)
            if (x < 100 || y < 60) {
                ASSERT_EQ(page->pixel(x, y), kGreen) << x << "," << y;
            }
}

TEST_F(TransitionDrawing, FixedColumnsOnAWideOutputSkipTheColumnsThatDoNotFit) {
    setList(0, {11});
    Surface* old = engine->pool().oldPage();
    old->clearRaw(kBlue);
    // At f = 45 columns 0–2 have started; 320–1120 does not fit a 1024-wide output.
    drawTransition(*engine, kTransitionScreenSlides, 45, incoming.get(), full, old, full);
    EXPECT_EQ(old->pixel(500, 384), kRed);
    EXPECT_EQ(old->pixel(700, 384), kRed);
    EXPECT_EQ(old->pixel(400, 384), kBlue);
    EXPECT_EQ(old->pixel(1000, 384), kBlue);
}

TEST_F(TransitionDrawing, GlobalListsHoldDistinctNumbersInARandomOrder) {
    model->transEffectScreenSlider = TransList{3, 5, 3, 7};
    model->transEffectScreenSliderLen = 4;
    model->transEffectSlider = TransList{2, 9, 0, 4};
    model->transEffectSliderLen = 4;
    model->transEffectScreenLen = 0;
    buildTransitionLists(*engine);
    TransitionLists t = lists();
    EXPECT_EQ(t.length[0], 3);
    std::vector<int> l0(t.lists[0].begin(), t.lists[0].begin() + 3);
    std::sort(l0.begin(), l0.end());
    EXPECT_EQ(l0, (std::vector<int>{3, 5, 7}));
    EXPECT_EQ(t.lists[0][3], 0);
    EXPECT_EQ(t.length[1], 2);   // ends at the first 0
    EXPECT_EQ(t.length[2], 0);
    // The first advance selects entry 0.
    advanceTransitionCursor(*engine, 0);
    EXPECT_EQ(transitionEffect(*engine, kTransitionScreenSlides), t.lists[0][0]);
    EXPECT_EQ(transitionEffect(*engine, kTransitionCardEntry), 0);
}

TEST(TransitionLists, SameSeedSameOrder) {
    auto order = [](std::uint32_t seed) {
        SceneModel m;
        for (int i = 0; i < 16; ++i) m.transEffectScreen[std::size_t(i)] = std::uint8_t(i + 1);
        m.transEffectScreenLen = 16;
        PlayerSettings settings;
        EngineOptions options;
        options.seed = seed;
        PlayerEngine engine(m, settings, options);
        buildTransitionLists(engine);
        return engine.state().transitions.lists[2];
    };
    EXPECT_EQ(order(7), order(7));
    TransList sorted = order(7);
    std::sort(sorted.begin(), sorted.begin() + 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(sorted[std::size_t(i)], i + 1);
}

}  // namespace
}  // namespace kalimo::test
