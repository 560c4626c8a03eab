// The demo content: the generators' pictures keep their key colours, and the template and album
// made by the build verify and hold what the show needs.

#include "demo/DemoArt.h"
#include "formats/AlbumContainer.h"
#include "formats/PhotoCropTable.h"
#include "formats/SceneScript.h"
#include "player/AlbumLoader.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <memory>
#include <set>

namespace kalimo {
namespace {

namespace fs = std::filesystem;

fs::path dataDir() { return fs::path(KALIMO_BIN).parent_path() / "Data"; }
fs::path demoTemplate() { return dataDir() / "相册模板" / "演示模板.ef_"; }
fs::path demoAlbum() { return dataDir() / "屏保相册" / "演示相册.sc_"; }

QImage decode(std::span<const std::uint8_t> bytes) {
    QImage image;
    image.loadFromData(bytes.data(), int(bytes.size()));
    return image;
}

// ---- the generators -------------------------------------------------------------------------

// The player turns near-white animation pixels into the white key: a sheet must hold exact white
// around the cartoons and nothing that light inside them.
TEST(DemoArt, AnimationSheetsKeepTheirKeysAndFitTheCache) {
    for (int n = 1; n <= demo::kAnimationCount; ++n) {
        const QImage sheet = demo::animationSheet(n);
        ASSERT_FALSE(sheet.isNull()) << n;
        EXPECT_LE(sheet.width(), 1440) << n;
        EXPECT_LE(sheet.height(), 1024) << n;
        const QRgb key = n == 5 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);  // 5 holds card overlays on black
        EXPECT_EQ(sheet.pixel(0, 0), key) << n;
        int drawn = 0;
        for (int y = 0; y < sheet.height(); ++y) {
            for (int x = 0; x < sheet.width(); ++x) {
                const QRgb c = sheet.pixel(x, y);
                if (c == key) continue;
                ++drawn;
                const bool nearWhite = qRed(c) >= 232 && qGreen(c) >= 232 && qBlue(c) >= 232;
                ASSERT_FALSE(nearWhite) << "sheet " << n << " at " << x << "," << y;
            }
        }
        EXPECT_GT(drawn, 2000) << n;
    }
}

// Keyed frame pictures: black only where the photo or the screen shows through, and no colour
// the player's cleaning would turn black.
TEST(DemoArt, FramePicturesHaveExactBlackWindows) {
    struct Window {
        int frame;
        QRect inside;  // must be see-through
    };
    const Window windows[] = {{2, QRect(60, 60, 680, 480)},
                              {3, QRect(40, 40, 370, 450)},
                              {4, QRect(212, 159, 600, 450)},
                              {5, QRect(337, 170, 350, 420)}};
    for (int n = 1; n <= demo::kFrameCount; ++n) {
        const QImage picture = demo::framePicture(n);
        ASSERT_EQ(picture.size(), QSize(1366, 800)) << n;
        if (!demo::framePictureIsBitmap(n)) continue;
        for (int y = 0; y < picture.height(); y += 2) {
            for (int x = 0; x < picture.width(); x += 2) {
                const QRgb c = picture.pixel(x, y) & 0xFFFFFF;
                if (c == 0) continue;
                ASSERT_FALSE(qRed(c) < 24 && qGreen(c) < 24 && qBlue(c) < 24) << "frame " << n << " at " << x << "," << y;
            }
        }
    }
    for (const Window& w : windows) {
        const QImage picture = demo::framePicture(w.frame);
        for (int y = w.inside.top(); y <= w.inside.bottom(); y += 7)
            for (int x = w.inside.left(); x <= w.inside.right(); x += 7)
                ASSERT_EQ(picture.pixel(x, y) & 0xFFFFFF, 0u) << "frame " << w.frame << " at " << x << "," << y;
    }
    // Full pages (film, scrapbook) cover everything outside their window.
    EXPECT_NE(demo::framePicture(4).pixel(100, 400) & 0xFFFFFF, 0u);
    EXPECT_NE(demo::framePicture(5).pixel(900, 100) & 0xFFFFFF, 0u);
}

TEST(DemoArt, PicturesAndSongHaveTheirSizes) {
    for (int n = 1; n <= demo::kBackgroundCount; ++n) EXPECT_EQ(demo::background(n).size(), QSize(1366, 800)) << n;
    for (int n = 1; n <= demo::kLandscapePhotos; ++n) EXPECT_EQ(demo::landscapePhoto(n).size(), QSize(1024, 768)) << n;
    for (int n = 1; n <= demo::kPortraitPhotos; ++n) EXPECT_EQ(demo::portraitPhoto(n).size(), QSize(576, 768)) << n;
    const std::vector<std::int16_t> song = demo::songSamples();
    EXPECT_GT(song.size(), std::size_t(demo::kSongRate) * 30);
    const std::vector<std::uint8_t> wav = demo::wavFile(song, demo::kSongRate);
    ASSERT_EQ(wav.size(), 44 + song.size() * 2);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
}

TEST(DemoArt, CaptionFileHasEveryLetteringEffect) {
    test::TempDir dir;
    const fs::path file = dir.path() / "captions.ini";
    ASSERT_TRUE(demo::writeCaptions(file).ok);
    const PhotoCropTable table = PhotoCropTable::load(file);
    std::set<int> effects;
    for (const std::string& line : table.captions) {
        if (line.empty()) continue;
        const CaptionLine caption = parseCaptionLine(line);
        EXPECT_FALSE(caption.text.empty());
        EXPECT_NE(caption.colour, 0) << "black text is the caption surface's key";
        effects.insert(caption.effect);
    }
    EXPECT_EQ(effects, (std::set<int>{0, 1, 2, 3, 4}));
}

// ---- the template and the album made by the build -------------------------------------------

struct Coverage {
    std::set<int> shapes, masks, foreground, floatModes, frameMasks;
    bool loop = false, run3d = false, alphaPath = false, reverse = false, rotation = false, entry = false;
};

void checkCartoons(const std::array<CartoonRecord, kMaxCartoons>& cartoons, const SceneModel& model,
                   const std::string& where, Coverage& seen) {
    std::set<int> pictures;
    for (const CartoonRecord& c : cartoons) {
        if (c.image == 0) continue;
        pictures.insert(c.image);
        EXPECT_LE(c.image, model.animationCount) << where;
        EXPECT_GE(c.frameCount, 1) << where;
        EXPECT_GE(c.rate, 1) << where;
        EXPECT_GE(c.row, 1) << where;
        EXPECT_GT(c.pos.w, 0) << where;
        seen.foreground.insert(c.foreground);
        seen.loop |= c.loop != 0;
        seen.run3d |= c.run3d != 0;
        seen.alphaPath |= c.alphaPath[0].step != 0;
        if (c.floatParam[0] > 0) {
            seen.floatModes.insert(c.floatParam[1]);
            EXPECT_TRUE(c.path[0].vx != 0 || c.path[0].vy != 0) << where << ": a floating cartoon needs a velocity";
            continue;
        }
        // A cartoon moves on to the next point (or turns, in a loop) only when it lands on it
        // exactly, so every leg that has a next point must land.
        const int legs = c.loop ? 2 : kPathPoints - 1;
        for (int s = 0; s < legs; ++s) {
            const PathPoint& from = c.path[std::size_t(s)];
            const PathPoint& to = c.path[std::size_t(c.loop ? 1 - s : s + 1)];
            if (from.vx == 0 && from.vy == 0) break;
            if (!c.loop && to == PathPoint{}) break;
            const int dx = (to.x - from.x) * 10, dy = (to.y - from.y) * 10;
            int n = -1;
            bool lands = true;
            for (auto [d, v] : {std::pair{dx, int(from.vx)}, std::pair{dy, int(from.vy)}}) {
                if (v == 0) {
                    lands &= d == 0;
                    continue;
                }
                lands &= d % v == 0 && d / v > 0 && (n < 0 || n == d / v);
                n = d / v;
            }
            EXPECT_TRUE(lands) << where << ": leg " << s << " never lands on its next point";
        }
    }
    EXPECT_LE(pictures.size(), 3u) << where << ": more animation pictures than the cache holds";
}

TEST(DemoTemplate, VerifiesAndItsScriptUsesEveryFeature) {
    std::string error;
    const auto container = AlbumContainer::load(demoTemplate(), ContainerType::Template, &error);
    ASSERT_TRUE(container) << demoTemplate() << ": " << error;
    EXPECT_EQ(container->count(ItemKind::Background), std::size_t(demo::kBackgroundCount));
    EXPECT_EQ(container->count(ItemKind::Animation), std::size_t(demo::kAnimationCount));
    EXPECT_EQ(container->count(ItemKind::Frame), std::size_t(demo::kFrameCount));
    for (std::size_t k = 0; k < container->count(ItemKind::Background); ++k)
        EXPECT_EQ(decode(*container->image(ItemKind::Background, k)).size(), QSize(1366, 800)) << k;
    for (std::size_t k = 0; k < container->count(ItemKind::Frame); ++k)
        EXPECT_EQ(decode(*container->image(ItemKind::Frame, k)).size(), QSize(1366, 800)) << k;

    const auto script = container->sceneScript();
    ASSERT_TRUE(script);
    auto model = std::make_unique<SceneModel>();
    SceneContext context;
    context.random = seededRandom(7);
    SceneScript::read(std::string_view(reinterpret_cast<const char*>(script->data()), script->size()), context, *model);

    EXPECT_EQ(model->screenCount, 6);
    EXPECT_EQ(model->endScreenFlag, 1);
    EXPECT_EQ(model->bgCount, demo::kBackgroundCount);
    EXPECT_EQ(model->animationCount, demo::kAnimationCount);
    EXPECT_EQ(model->frameCount, demo::kFrameCount);
    EXPECT_EQ(model->slideCount, (std::array<std::uint8_t, 3>{2, 2, 2}));
    for (auto [list, length] : {std::pair{&model->transEffectScreen, model->transEffectScreenLen},
                                std::pair{&model->transEffectScreenSlider, model->transEffectScreenSliderLen},
                                std::pair{&model->transEffectSlider, model->transEffectSliderLen}}) {
        ASSERT_EQ(length, 16);
        EXPECT_EQ(std::set<int>(list->begin(), list->begin() + 16).size(), 16u) << "all sixteen effects, once each";
    }

    Coverage seen;
    std::set<int> frameMaskKinds;
    for (int f = 0; f < model->frameCount; ++f) frameMaskKinds.insert(model->frames[std::size_t(f)].mask);
    EXPECT_EQ(frameMaskKinds, (std::set<int>{0, 1, 2, 3}));
    for (int g = 0; g < 3; ++g) {
        for (int s = 0; s < model->slideCount[std::size_t(g)]; ++s) {
            const SlideRecord& slide = model->slides[std::size_t(g)][std::size_t(s)];
            const std::string where = "slide " + std::to_string(g) + "/" + std::to_string(s);
            EXPECT_GE(slide.bg, 1) << where;
            EXPECT_LE(slide.bg, model->bgCount) << where;
            EXPECT_LE(slide.framePhotoNum, model->frameCount) << where;
            if (slide.frame != 0) {
                const FrameList& list = model->slideFrameLists[std::size_t(g)][std::size_t(slide.frame - 1)];
                ASSERT_GT(list.length, 0) << where << " uses an empty frame list";
                for (int i = 0; i < list.length; ++i) EXPECT_LE(list.entries[std::size_t(i)], model->frameCount) << where;
            }
            checkCartoons(slide.cartoons, *model, where, seen);
        }
    }
    checkCartoons(model->slides[kSlideGroupEnd][0].cartoons, *model, "closing slide", seen);
    int slideScreens = 0, captions = 0;
    for (int k : {0, 1, 2, 3, 4, 5, kClosingScreen}) {
        const ScreenRecord& screen = model->screens[std::size_t(k)];
        const std::string where = "screen " + std::to_string(k + 1);
        EXPECT_GE(screen.bg, 1) << where;
        EXPECT_LE(screen.bg, model->bgCount) << where;
        EXPECT_LE(screen.smallCount, 6) << where;
        slideScreens += screen.slideScreen;
        captions += screen.content != 0;
        checkCartoons(screen.cartoons, *model, where, seen);
        for (int d = 0; d < kMaxTransOverlays; ++d) {
            if (screen.transFrames[std::size_t(d)] != 0) {
                EXPECT_LE(screen.transFrames[std::size_t(d)], model->frameCount) << where;
            }
        }
        for (int j = 0; j < screen.smallCount; ++j) {
            const SmallPhotoRecord& r = screen.smallPhotos[std::size_t(j)];
            EXPECT_GE(r.selNum, 1) << where;
            EXPECT_LE(r.selNum, screen.photoCount) << where;
            EXPECT_LE(r.size.w, 768) << where;
            EXPECT_LE(r.size.h, 768) << where;
            seen.shapes.insert(r.frame);
            if (r.mask) seen.masks.insert(r.mask);
            if (r.frameMask) {
                seen.frameMasks.insert(r.frameMask);
                EXPECT_LT(r.frameMask, model->animationCount) << where << ": FRAME_MASK n uses animation n + 1";
            }
            seen.reverse |= r.reverse != 0;
            seen.rotation |= r.rotateAngle[0] != 0 || r.reverseRotateAngle[0] != 0;
            seen.entry |= r.trans != 0;
            seen.alphaPath |= r.alphaPath[0].step != 0;
            if (r.floatParam[0] > 0) seen.floatModes.insert(r.floatParam[1]);
        }
    }
    EXPECT_EQ(slideScreens, 2);
    EXPECT_EQ(captions, 7);
    EXPECT_EQ(model->screens[3].frameCount, 1040 + 60) << "FRAME_TAIL_ADD lengthens the screen";
    EXPECT_EQ(model->screens[3].smallPhotos[3].startFrame, 150 + 20) << "FRAME_HEAD_ADD shifts its frames";

    std::set<int> allShapes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 21, 22, 23};
    for (int shape : allShapes) EXPECT_TRUE(seen.shapes.count(shape)) << "frame shape " << shape << " unused";
    EXPECT_EQ(seen.masks, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(seen.foreground, (std::set<int>{0, 1}));
    EXPECT_EQ(seen.floatModes, (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(seen.loop && seen.run3d && seen.alphaPath && seen.reverse && seen.rotation && seen.entry);
    EXPECT_FALSE(seen.frameMasks.empty());
}

TEST(DemoAlbum, VerifiesAndPlaysSixScreensWithBothOrientationsAndMusic) {
    std::string error;
    const auto container = AlbumContainer::load(demoAlbum(), ContainerType::Album, &error);
    ASSERT_TRUE(container) << demoAlbum() << ": " << error;
    EXPECT_TRUE(container->music().has_value());
    ASSERT_EQ(container->count(ItemKind::Photo), std::size_t(demo::kLandscapePhotos + demo::kPortraitPhotos));
    int landscape = 0, portrait = 0;
    for (std::size_t k = 0; k < container->count(ItemKind::Photo); ++k) {
        const QSize size = decode(*container->image(ItemKind::Photo, k)).size();
        landscape += size == QSize(1024, 768);
        portrait += size == QSize(576, 768);
    }
    EXPECT_EQ(landscape, demo::kLandscapePhotos);
    EXPECT_EQ(portrait, demo::kPortraitPhotos);

    test::TempDir appDir;
    AlbumLoadSettings settings;
    settings.albumPath = demoAlbum();
    settings.appDir = appDir.path();
    settings.musicOn = settings.albumMusicOn = true;
    settings.random = seededRandom(3);
    auto model = std::make_unique<SceneModel>();
    AlbumLoadInfo info;
    ASSERT_TRUE(loadAlbumModel(settings, *model, &info, &error)) << error;
    EXPECT_TRUE(info.musicWritten);
    EXPECT_EQ(info.screensBuilt, 6) << "the photos last exactly for the six screens";
    EXPECT_EQ(model->screenCount, 6);
    const int orientation[6] = {0, 1, 0, 1, 0, 1};
    const int effects[7] = {0, 1, 2, 3, 4, 1, 3};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(model->screens[std::size_t(k)].orientation, orientation[k]) << "screen " << k + 1;
        EXPECT_EQ(model->screens[std::size_t(k)].caption.effect, effects[k]) << "screen " << k + 1;
    }
    EXPECT_EQ(model->screens[kClosingScreen].caption.effect, effects[6]);
}

}  // namespace
}  // namespace kalimo
