#include "player/AlbumLoader.h"

#include "LoaderFixture.h"
#include "player/PhotoAssignment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace kalimo {
namespace {

namespace fs = std::filesystem;
using test::AlbumRecipe;
using test::screens;

struct Loaded {
    std::unique_ptr<SceneModel> model = std::make_unique<SceneModel>();
    AlbumLoadInfo info;
    bool ok = false;
    std::string error;
};

class AlbumLoaderTest : public ::testing::Test {
protected:
    AlbumLoadSettings settings(const Bytes& album) {
        fs::path file = dir_ / "album.sc_";
        writeFileAtomic(file, album);
        AlbumLoadSettings s;
        s.albumPath = file;
        s.appDir = dir_.path();
        s.random = seededRandom(42);
        return s;
    }
    Loaded load(const AlbumLoadSettings& s) {
        Loaded r;
        r.ok = loadAlbumModel(s, *r.model, &r.info, &r.error);
        return r;
    }
    Loaded load(const AlbumRecipe& recipe) { return load(settings(test::buildAlbum(recipe))); }

    test::TempDir dir_;
};

TEST_F(AlbumLoaderTest, ScreensAreBuiltUntilThePhotosRunOut) {
    for (int endFlag : {0, 1}) {
        AlbumRecipe recipe;
        recipe.script = "[CONFIG]\r\nSCREEN_COUNT=8\r\nSLIDE_H_COUNT=1\r\nEND_SCREEN_FLAG=" + std::to_string(endFlag) +
                      "\r\n" + screens(8, "PHOTO_COUNT=1\r\nFRAME_COUNT=400\r\n") + "[SCREEN_20]\r\nFRAME_COUNT=300\r\n";
        recipe.photoScales = {0, 0, 0};
        Loaded r = load(recipe);
        ASSERT_TRUE(r.ok) << r.error;
        const SceneModel& m = *r.model;
        EXPECT_EQ(m.screenCount, 3) << "END_SCREEN_FLAG " << endFlag;
        EXPECT_EQ(r.info.screensBuilt, 3);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(m.screens[std::size_t(k)].slidePhotos[0], k);
            EXPECT_EQ(m.screens[std::size_t(k)].slideCount, 1);
            EXPECT_EQ(m.screens[std::size_t(k)].frameCount, 400);
        }
        const ScreenRecord& closing = m.screens[kClosingScreen];
        if (endFlag == 1) {
            EXPECT_EQ(closing.slideGroup, kSlideGroupEnd);
            EXPECT_EQ(closing.slideCount, 1);
        } else {
            EXPECT_EQ(closing.slideCount, 0);
        }
        EXPECT_FALSE(fs::exists(dir_ / kSceneScriptFile));
        EXPECT_FALSE(fs::exists(dir_ / kCropTableFileName));
    }
}

TEST_F(AlbumLoaderTest, SlideScreenEndsTheShowWhenAtMostOnePhotoOfEachOrientationIsLeft) {
    AlbumRecipe recipe;
    recipe.script = "[CONFIG]\r\nSCREEN_COUNT=6\r\nSLIDE_H_COUNT=1\r\n[SLIDE_H_1]\r\nBG=3\r\nFRAME_PHOTO_NUM=2\r\n"
                  "FRAME_POS=10,20,800,600\r\n" +
                  screens(6, "SLIDE_SCREEN=1\r\nPHOTO_COUNT=1\r\nBG=1\r\n");
    recipe.photoScales = {0, 0, 0, 0, 0};
    AlbumLoadSettings s = settings(test::buildAlbum(recipe));
    s.photoFrames = photoFramesFor(3);
    Loaded r = load(s);
    ASSERT_TRUE(r.ok) << r.error;
    const SceneModel& m = *r.model;
    // Screen 0 frames photo 0 and slides photo 1; screen 1 photos 2 and 3; one is left.
    EXPECT_EQ(m.screenCount, 2);
    EXPECT_EQ(m.screens[1].mainPhoto, 2);
    EXPECT_EQ(m.screens[1].slidePhotos[0], 3);
    EXPECT_EQ(m.screens[0].frameCount, 240 + 310);
    EXPECT_EQ(m.screens[0].bg, 3);
    EXPECT_EQ(m.screens[0].slideBg, 3);
    EXPECT_EQ(m.screens[0].slideFramePhotoNum, 2);
    EXPECT_EQ(m.screens[0].slideFramePos, (Rect16{10, 20, 800, 600}));
}

TEST_F(AlbumLoaderTest, OrientationsAlternateAndTableOrderIsKept) {
    AlbumRecipe recipe;
    recipe.script = "[CONFIG]\r\nSCREEN_COUNT=4\r\nSLIDE_H_COUNT=1\r\nSLIDE_V_COUNT=1\r\n" +
                  screens(4, "PHOTO_COUNT=2\r\n");
    recipe.photoScales = {1, 0, 1, 0, 0, 1};
    Loaded r = load(recipe);
    ASSERT_TRUE(r.ok) << r.error;
    const SceneModel& m = *r.model;
    EXPECT_EQ(m.screens[0].orientation, kLandscape);
    EXPECT_EQ(m.screens[0].slideGroup, kSlideGroupH);
    EXPECT_EQ(m.screens[0].slidePhotos[0], 1);
    EXPECT_EQ(m.screens[0].slidePhotos[1], 3);
    EXPECT_EQ(m.screens[1].orientation, kPortrait);
    EXPECT_EQ(m.screens[1].slideGroup, kSlideGroupV);
    EXPECT_EQ(m.screens[1].slidePhotos[0], 0);
    EXPECT_EQ(m.screens[1].slidePhotos[1], 2);
    EXPECT_EQ(m.screens[1].slidePhotoScale[0], 1);
    // Photo 4 (landscape) and photo 5 (portrait) are left: screen 2 wants landscape, takes 4 and
    // fills its second slot with a photo not on it; then only the portrait photo is left.
    EXPECT_EQ(m.screens[2].slidePhotos[0], 4);
    EXPECT_EQ(m.screens[2].slideCount, 1);
    EXPECT_EQ(m.screens[3].orientation, kPortrait);
    EXPECT_EQ(m.screens[3].slidePhotos[0], 5);
    EXPECT_EQ(m.screenCount, 4);
    // Default crops of the table (none written): landscape and portrait.
    EXPECT_EQ(m.photos[1].src, (Rect16{162, 34, 700, 700}));
    EXPECT_EQ(m.photos[0].src, (Rect16{38, 132, 500, 500}));
}

TEST_F(AlbumLoaderTest, CaptionsGoToTheScreensInBuildOrderSkippingEmptyLines) {
    AlbumRecipe recipe;
    recipe.script = "[CONFIG]\r\nSCREEN_COUNT=3\r\nEND_SCREEN_FLAG=1\r\nSLIDE_H_COUNT=1\r\n" +
                  screens(3, "PHOTO_COUNT=1\r\nCONTENT=1\r\n") + "[SCREEN_20]\r\nCONTENT=1\r\n";
    recipe.photoScales = {0, 0, 0};
    recipe.captions = {"Song,24,700,0,0,0,1,10,255,first##line", "", "Hei,18,400,0,0,0,0,0,0,third*line"};
    Loaded r = load(recipe);
    ASSERT_TRUE(r.ok) << r.error;
    const SceneModel& m = *r.model;
    EXPECT_EQ(m.screens[0].caption.text, "first\r\nline");
    EXPECT_EQ(m.screens[0].caption.faceName, "Song");
    EXPECT_EQ(m.screens[0].caption.height, 24);
    EXPECT_EQ(m.screens[1].caption.text, "third,line");
    // Past the last line: an empty caption, on the last screen and the closing one alike.
    EXPECT_EQ(m.screens[2].caption.text, "");
    EXPECT_EQ(m.screens[kClosingScreen].caption.text, "");
    EXPECT_EQ(m.screens[2].content, 1);
}

TEST_F(AlbumLoaderTest, TestScriptInTheProgramDirectoryReplacesTheStoredOne) {
    AlbumRecipe recipe;
    recipe.script = "[CONFIG]\r\nSCREEN_COUNT=2\r\nBG_COUNT=1\r\n" + screens(2, "PHOTO_COUNT=1\r\nBG=1\r\n");
    recipe.photoScales = {0, 0, 0, 0};
    test::writeText(dir_ / kTestScriptFile, "[CONFIG]\r\nSCREEN_COUNT=1\r\nBG_COUNT=5\r\n[SCREEN_1]\r\nPHOTO_COUNT=3\r\nBG=4\r\n");
    Loaded r = load(recipe);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.info.testScript);
    EXPECT_EQ(r.model->bgCount, 5);
    EXPECT_EQ(r.model->screenCount, 1);
    EXPECT_EQ(r.model->screens[0].bg, 4);
    EXPECT_EQ(r.model->screens[0].slideCount, 3);
    EXPECT_FALSE(fs::exists(dir_ / kSceneScriptFile));
    EXPECT_TRUE(fs::exists(dir_ / kTestScriptFile));
}

TEST_F(AlbumLoaderTest, AlbumSongIsWrittenOnlyWhenBothMusicSettingsAreOn) {
    struct Case {
        bool music, albumMusic, hasSong, expected;
    } cases[] = {
        {true, true, true, true},
        {true, false, true, false},
        {false, true, true, false},
        {true, true, false, false},
    };
    for (const Case& c : cases) {
        AlbumRecipe recipe;
        recipe.script = "[CONFIG]\r\nSCREEN_COUNT=1\r\n[SCREEN_1]\r\nPHOTO_COUNT=1\r\n";
        recipe.photoScales = {0};
        recipe.music = c.hasSong;
        // A song of an earlier show must not be played for this one.
        test::writeText(dir_ / kAlbumMusicFile, "stale");
        AlbumLoadSettings s = settings(test::buildAlbum(recipe));
        s.musicOn = c.music;
        s.albumMusicOn = c.albumMusic;
        Loaded r = load(s);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(fs::exists(dir_ / kAlbumMusicFile), c.expected)
            << c.music << c.albumMusic << c.hasSong;
        EXPECT_EQ(r.info.musicWritten, c.expected);
        if (c.expected) {
            EXPECT_EQ(test::readText(dir_ / kAlbumMusicFile), "ID3\x03 song bytes");
        }
    }
    // Nothing else is left behind in the program directory.
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "album.sc_" || name == kAlbumMusicFile) << name;
    }
}

TEST_F(AlbumLoaderTest, DamagedOrMissingAlbumLeavesTheModelAsItWas) {
    AlbumRecipe recipe;
    recipe.script = "[CONFIG]\r\nSCREEN_COUNT=1\r\n[SCREEN_1]\r\nPHOTO_COUNT=1\r\n";
    recipe.photoScales = {0, 1};
    Bytes good = test::buildAlbum(recipe);

    Bytes damaged = good;
    damaged[container::kTemplateDirAt + 10] ^= 0x40;  // template directory check fails
    Bytes truncated(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));

    for (const Bytes& bad : {damaged, truncated}) {
        AlbumLoadSettings s = settings(bad);
        Loaded r;
        r.model->screenCount = 7;
        r.model->photoCount = 9;
        r.model->screens[3].bg = 5;
        r.ok = loadAlbumModel(s, *r.model, &r.info, &r.error);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.empty());
        EXPECT_EQ(r.model->screenCount, 7);
        EXPECT_EQ(r.model->photoCount, 9);
        EXPECT_EQ(r.model->screens[3].bg, 5);
    }

    AlbumLoadSettings missing = settings(good);
    missing.albumPath = dir_ / "none.sc_";
    EXPECT_FALSE(load(missing).ok);

    // Larger than 80 MiB: refused before it is read (a sparse file, nothing is written).
    AlbumLoadSettings huge = settings(good);
    fs::resize_file(huge.albumPath, 0x5000000 + 1);
    EXPECT_FALSE(load(huge).ok);
}

TEST_F(AlbumLoaderTest, PhotosWithoutAPictureInTheAlbumAreNotUsed) {
    AlbumRecipe recipe;
    recipe.script = "[CONFIG]\r\nSCREEN_COUNT=5\r\nSLIDE_H_COUNT=1\r\n" + screens(5, "PHOTO_COUNT=1\r\n");
    recipe.photoScales = {0, 0};
    recipe.tableCount = 5;  // the table claims more photos than the album carries
    Loaded r = load(recipe);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.model->photoCount, 2);
    EXPECT_EQ(r.model->screenCount, 2);
}

TEST_F(AlbumLoaderTest, OpenCasesEndWithoutHangingOrFailing) {
    struct Case {
        const char* name;
        std::string script;
        std::vector<int> scales;
    } cases[] = {
        {"no slides at all", "[CONFIG]\r\nSCREEN_COUNT=4\r\n" + screens(4, "PHOTO_COUNT=2\r\nSLIDE_SCREEN=1\r\n"),
         {0, 1, 0, 1, 0, 1}},
        {"groups used up", "[CONFIG]\r\nSCREEN_COUNT=19\r\nSLIDE_H_COUNT=2\r\nSLIDE_V_COUNT=1\r\nSLIDE_N_COUNT=1\r\n" +
                               screens(19, "PHOTO_COUNT=1\r\n"),
         {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}},
        {"no photos", "[CONFIG]\r\nSCREEN_COUNT=3\r\nEND_SCREEN_FLAG=1\r\n" + screens(3, "PHOTO_COUNT=4\r\nSLIDE_SCREEN=1\r\n"),
         {}},
        {"slide screen 7", "[CONFIG]\r\nSCREEN_COUNT=3\r\n" + screens(3, "PHOTO_COUNT=1\r\nSLIDE_SCREEN=7\r\n"), {0, 0, 0}},
        {"20 screens", "[CONFIG]\r\nSCREEN_COUNT=20\r\nEND_SCREEN_FLAG=1\r\nSLIDE_N_COUNT=10\r\n" +
                           screens(20, "PHOTO_COUNT=20\r\nSMALL_COUNT=20\r\nCONTENT=1\r\n"),
         std::vector<int>(50, 1)},
    };
    for (const Case& c : cases) {
        for (bool randomOrder : {false, true}) {
            AlbumRecipe recipe;
            recipe.script = c.script;
            recipe.photoScales = c.scales;
            AlbumLoadSettings s = settings(test::buildAlbum(recipe));
            s.photoRandom = randomOrder;
            Loaded r = load(s);
            ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
            const SceneModel& m = *r.model;
            EXPECT_LE(m.screenCount, kMaxScreens) << c.name;
            for (int k = 0; k < m.screenCount; ++k) {
                const ScreenRecord& screen = m.screens[std::size_t(k)];
                EXPECT_LE(screen.slideScreen, 1) << c.name;
                if (k == kClosingScreen) continue;
                EXPECT_LT(screen.slideGroup, 3) << c.name;
                EXPECT_LT(screen.slideIndex, kMaxSlidesPerGroup) << c.name;
                for (int j = 0; j < screen.photoCount; ++j)
                    EXPECT_LT(screen.slidePhotos[std::size_t(j)], std::max<int>(m.photoCount, 1)) << c.name;
            }
        }
    }
}

}  // namespace
}  // namespace kalimo
