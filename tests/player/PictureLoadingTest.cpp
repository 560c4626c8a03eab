#include "player/PictureLoading.h"

#include "LoaderFixture.h"
#include "player/AlbumLoader.h"
#include "player/Cartoons.h"
#include "player/OffscreenDisplay.h"
#include "player/PlayerEngine.h"
#include "player/Surface.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace kalimo {
namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t px565(int r5, int g6, int b5) { return std::uint16_t((r5 << 11) | (g6 << 5) | b5); }

TEST(KeyCleaning, NearWhiteAndNearBlackBecomeExactKeys) {
    struct Case {
        std::uint16_t in, animation, frame;
    } cases[] = {
        {px565(29, 58, 29), 0xFFFF, 0xFFFF},
        {px565(31, 63, 31), 0xFFFF, 0xFFFF},
        {px565(28, 58, 29), px565(28, 58, 29), 0xFFFF},      // red 28: white only for frames
        {px565(29, 57, 29), px565(29, 57, 29), 0xFFFF},      // green 57 likewise
        {px565(29, 58, 28), px565(29, 58, 28), 0xFFFF},      // blue 28 likewise
        {px565(27, 63, 31), px565(27, 63, 31), px565(27, 63, 31)},
        {px565(2, 5, 2), px565(2, 5, 2), 0x0000},
        {px565(0, 0, 0), 0x0000, 0x0000},
        {px565(3, 5, 2), px565(3, 5, 2), px565(3, 5, 2)},
        {px565(2, 6, 2), px565(2, 6, 2), px565(2, 6, 2)},
        {px565(16, 32, 16), px565(16, 32, 16), px565(16, 32, 16)},
    };
    for (const Case& c : cases) {
        auto a = Surface::create(3, 2, SurfaceMemory::System, 16);  // padded rows
        auto f = Surface::create(3, 2);
        a->clearRaw(c.in);
        f->clearRaw(c.in);
        cleanAnimationKeys(*a);
        cleanFrameKeys(*f);
        EXPECT_EQ(a->pixel(2, 1), c.animation) << std::hex << c.in;
        EXPECT_EQ(f->pixel(2, 1), c.frame) << std::hex << c.in;
    }
}

class PictureLoadingTest : public ::testing::Test {
protected:
    // Template: one background, one animation (near white), two frames (near black; the second
    // with mask 1, which is not cleaned); album: two landscape photos.
    test::AlbumRecipe recipe() {
        test::AlbumRecipe s;
        s.script = "[CONFIG]\r\nSCREEN_COUNT=1\r\nBG_COUNT=1\r\nANIMATION_COUNT=1\r\nFRAME_COUNT=2\r\n"
                   "[FRAME]\r\n2_MASK=1\r\n[SCREEN_1]\r\nPHOTO_COUNT=2\r\nBG=1\r\n";
        s.backgrounds = {test::solidJpeg(64, 48, 200, 0, 0)};
        s.animations = {test::solidJpeg(64, 48, 250, 250, 250)};
        s.frames = {test::solidJpeg(64, 48, 8, 8, 8), test::solidJpeg(64, 48, 8, 8, 8)};
        s.photoScales = {0, 0};
        s.photos = {test::solidJpeg(80, 60, 0, 0, 255), test::solidJpeg(80, 60, 0, 255, 0)};
        return s;
    }

    // Loads the album into a fresh engine with its surfaces created.
    void open(const test::AlbumRecipe& s) {
        albumFile = dir / "album.sc_";
        writeFileAtomic(albumFile, test::buildAlbum(s));
        engine = std::make_unique<PlayerEngine>(*model, settings);
        AlbumLoadSettings load;
        load.albumPath = albumFile;
        load.appDir = dir.path();
        load.random = seededRandom(1);
        std::string error;
        ASSERT_TRUE(loadAlbum(*engine, load, nullptr, &error)) << error;
        ASSERT_EQ(engine->initDisplay([](int w, int h) -> std::unique_ptr<Display> {
            auto d = std::make_unique<OffscreenDisplay>();
            if (d->createWindowed(w, h) < 0) return nullptr;
            return d;
        }), 0);
        settings.stage.advance(settings.stage.load(), kStageLoading);
    }
    PictureLoadOptions options() {
        PictureLoadOptions o;
        o.albumPath = albumFile;
        o.appDir = dir.path();
        return o;
    }

    test::TempDir dir;
    fs::path albumFile;
    std::unique_ptr<SceneModel> model = std::make_unique<SceneModel>();
    PlayerSettings settings;
    std::unique_ptr<PlayerEngine> engine;
};

TEST_F(PictureLoadingTest, PicturesGoIntoThePoolWithCleanKeys) {
    open(recipe());
    std::vector<int> pauses;
    PictureLoadOptions o = options();
    o.sleep = [&](int ms) { pauses.push_back(ms); };
    std::string error;
    ASSERT_TRUE(loadPictures(*engine, o, &error)) << error;
    EXPECT_EQ(settings.stage.load(), kStageLoading);  // the host moves the stage, not the loader

    SurfacePool& pool = engine->pool();
    // Pure colours survive JPEG within a step or two of each field.
    auto near = [](std::uint16_t p, int r5, int g6, int b5) {
        return std::abs((p >> 11) - r5) <= 2 && std::abs(((p >> 5) & 63) - g6) <= 3 && std::abs((p & 31) - b5) <= 2;
    };
    EXPECT_TRUE(near(pool.backgroundPicture(1)->pixel(10, 10), 25, 0, 0));
    EXPECT_TRUE(near(pool.photo(0)->pixel(40, 30), 0, 0, 31));
    EXPECT_TRUE(near(pool.photo(1)->pixel(40, 30), 0, 63, 0));
    EXPECT_EQ(pool.animationPicture(1)->pixel(5, 5), 0xFFFF);
    EXPECT_EQ(pool.framePicture(1)->pixel(5, 5), 0x0000);
    EXPECT_NE(pool.framePicture(2)->pixel(5, 5), 0x0000);  // mask 1: left as decoded
    EXPECT_NE(pool.mask(0), nullptr);
    // The 64×48 animation picture: cached from its decoded part only, the rest left untouched.
    EXPECT_EQ(pool.animationExtent(1), (Rect{0, 0, 64, 48}));
    EXPECT_EQ(pool.animationPicture(1)->pixel(64, 0), 0);

    // 30 ms first, 10 ms after each of the 6 pictures and each of the 2 cleaned surfaces.
    ASSERT_FALSE(pauses.empty());
    EXPECT_EQ(pauses.front(), 30);
    EXPECT_EQ(pauses.size(), 1u + 6u + 2u);
}

TEST_F(PictureLoadingTest, CachesAndCardsTakeOnlyTheRowsTheScriptCanFill) {
    test::AlbumRecipe s = recipe();
    s.script.replace(s.script.find("ANIMATION_COUNT=1"), 17, "ANIMATION_COUNT=2");
    s.script += "SMALL_COUNT=1\r\n1_SIZE=0,0,200,100\r\n1_ROTATE_ANGLE=30\r\n";
    s.animations.push_back(test::solidJpeg(32, 16, 0, 0, 255));
    open(s);
    std::string error;
    ASSERT_TRUE(loadPictures(*engine, options(), &error)) << error;
    SurfacePool& pool = engine->pool();
    Surface* cache = pool.animationCache(0);
    ASSERT_NE(cache, nullptr);
    // Warmed ahead: the rows of the tallest animation picture, not the whole cache; other
    // surfaces whole.
    EXPECT_EQ(engine->bytesToWarm(*cache), std::size_t(cache->pitch()) * 48u);
    EXPECT_EQ(engine->bytesToWarm(*pool.slideAnimationCache(2)), std::size_t(cache->pitch()) * 48u);
    Surface* page = pool.screenPage();
    EXPECT_EQ(engine->bytesToWarm(*page), std::size_t(page->pitch()) * std::size_t(page->height()));
    // Cards: as deep as the script's card of the slot, turned (front) or not (reverse); none for
    // a slot no screen uses.
    Surface* card = pool.frontCard(0);
    EXPECT_EQ(engine->bytesToWarm(*card), std::size_t(card->pitch()) * (200u + 100u + 2u));
    EXPECT_EQ(engine->bytesToWarm(*pool.reverseCard(0)), std::size_t(card->pitch()) * 100u);
    EXPECT_EQ(engine->bytesToWarm(*pool.frontCard(1)), 0u);

    // A slot given the smaller picture after the larger one holds nothing of the larger.
    std::array<CartoonRecord, kMaxCartoons> cartoons{};
    std::array<CartoonState, kMaxCartoons> states{};
    AnimationCacheList list;
    cartoons[0].image = 1;
    fillAnimationCache(*engine, cartoons, states, list, false);
    EXPECT_EQ(states[0].cacheSlot, 0);
    EXPECT_EQ(cache->pixel(63, 47), 0xFFFF);
    cartoons[0].image = 2;
    fillAnimationCache(*engine, cartoons, states, list, false);
    EXPECT_EQ(cache->pixel(5, 5) & 0x1F, 0x1F);
    EXPECT_NE(cache->pixel(5, 5), 0xFFFF);
    for (auto [x, y] : {std::pair{63, 47}, std::pair{40, 5}, std::pair{5, 30}, std::pair{31, 16}})
        EXPECT_EQ(cache->pixel(x, y), 0) << x << "," << y;
    cartoons[0].image = 1;
    fillAnimationCache(*engine, cartoons, states, list, false);
    EXPECT_EQ(cache->pixel(63, 47), 0xFFFF);
    EXPECT_EQ(cache->pixel(64, 47), 0);
}

TEST_F(PictureLoadingTest, AHelperThreadDecodesTheSamePicturesAndPaintsTheParticleSheet) {
    // Every album picture of the pool, pixel for pixel.
    auto pictures = [this] {
        std::vector<std::vector<std::uint16_t>> all;
        SurfacePool& pool = engine->pool();
        std::vector<Surface*> list = {pool.backgroundPicture(1), pool.animationPicture(1), pool.framePicture(1),
                                      pool.framePicture(2), pool.photo(0), pool.photo(1)};
        for (Surface* s : list) {
            all.emplace_back();
            for (int y = 0; y < s->height(); ++y) all.back().insert(all.back().end(), s->row(y), s->row(y) + s->width());
        }
        return all;
    };
    auto sheetPainted = [this] {
        const Surface* sheet = engine->pool().startPicture();
        for (int y = 0; y < sheet->height(); ++y)
            for (int x = 0; x < sheet->width(); ++x)
                if (sheet->pixel(x, y) != 0) return true;
        return false;
    };
    open(recipe());
    std::string error;
    ASSERT_TRUE(loadPictures(*engine, options(), &error)) << error;
    const auto alone = pictures();
    EXPECT_FALSE(sheetPainted());

    open(recipe());
    PictureLoadOptions o = options();
    o.helperThreads = true;
    o.particleSheet = true;
    ASSERT_TRUE(loadPictures(*engine, o, &error)) << error;
    EXPECT_TRUE(pictures() == alone);
    EXPECT_TRUE(sheetPainted());

    // A bad picture is still the one reported, whichever thread met it.
    test::AlbumRecipe bad = recipe();
    bad.photos[1] = {0xFF, 0xD8, 0xFF, 0xE0, 'n', 'o', 't', 0xFF, 0xD9};
    open(bad);
    EXPECT_FALSE(loadPictures(*engine, o, &error));
    EXPECT_NE(error.find("photo 2"), std::string::npos) << error;
}

TEST_F(PictureLoadingTest, UndecodablePictureFailsTheLoad) {
    test::AlbumRecipe s = recipe();
    s.photos[1] = {0xFF, 0xD8, 0xFF, 0xE0, 'n', 'o', 't', 0xFF, 0xD9};
    open(s);
    std::string error;
    EXPECT_FALSE(loadPictures(*engine, options(), &error));
    EXPECT_EQ(settings.stage.load(), kStageLoading);
    EXPECT_NE(error.find("photo 2"), std::string::npos) << error;
    EXPECT_FALSE(engine->pool().created());
}

TEST_F(PictureLoadingTest, AlbumChangedOrRemovedSinceLoadingFails) {
    open(recipe());
    fs::remove(albumFile);
    std::string error;
    EXPECT_FALSE(loadPictures(*engine, options(), &error));
    EXPECT_EQ(settings.stage.load(), kStageLoading);
    EXPECT_FALSE(error.empty());
}

// Pictures are read from the album file one at a time while loading: a file cut short meanwhile
// fails the load cleanly, and one saved over it is not read in its place.
TEST_F(PictureLoadingTest, AlbumFileChangedWhileLoading) {
    for (const bool truncate : {true, false}) {
        SCOPED_TRACE(truncate ? "cut short" : "replaced");
        open(recipe());
        int pictures = 0;
        PictureLoadOptions o = options();
        o.sleep = [&](int ms) {
            if (ms != 10 || ++pictures != 1) return;
            if (truncate) fs::resize_file(albumFile, 4000);
            else writeFileAtomic(albumFile, Bytes(100, 0));
        };
        std::string error;
        if (truncate) {
            EXPECT_FALSE(loadPictures(*engine, o, &error));
            EXPECT_EQ(error, "cannot decode animation picture 1");
        } else {
            ASSERT_TRUE(loadPictures(*engine, o, &error)) << error;
            EXPECT_NE(engine->pool().photo(1)->pixel(40, 30), 0);
        }
    }
}

TEST_F(PictureLoadingTest, EndingTheShowStopsTheLoad) {
    open(recipe());
    std::atomic<bool> running{true};
    int pictures = 0;
    PictureLoadOptions o = options();
    o.saverRunning = &running;
    o.sleep = [&](int ms) {
        if (ms == 10 && ++pictures == 2) running = false;
    };
    std::string error;
    EXPECT_FALSE(loadPictures(*engine, o, &error));
    EXPECT_EQ(settings.stage.load(), kStageLoading);
    EXPECT_EQ(pictures, 2);  // nothing more was decoded
}

TEST_F(PictureLoadingTest, TemplateAuthorsBackgroundReplacesTheFirstOne) {
    test::writeText(dir / kTestScriptFile,
                    "[CONFIG]\r\nSCREEN_COUNT=1\r\nBG_COUNT=1\r\n[SCREEN_1]\r\nPHOTO_COUNT=1\r\nBG=1\r\n");
    const Bytes green = test::solidJpeg(64, 48, 0, 255, 0);
    writeFileAtomic(dir / kTestBackgroundFile, green);
    open(recipe());
    std::string error;
    ASSERT_TRUE(loadPictures(*engine, options(), &error)) << error;
    const std::uint16_t p = engine->pool().backgroundPicture(1)->pixel(10, 10);
    EXPECT_GT((p >> 5) & 63, 55);
    EXPECT_LT(p >> 11, 3);

    // Without the override script the stored background is used.
    fs::remove(dir / kTestScriptFile);
    open(recipe());
    ASSERT_TRUE(loadPictures(*engine, options(), &error)) << error;
    EXPECT_GT(engine->pool().backgroundPicture(1)->pixel(10, 10) >> 11, 20);
}

}  // namespace
}  // namespace kalimo
