#pragma once
// A small hand-made album for engine tests: one screen with a background, sprites and photos,
// drawn into an offscreen display at 1024×768.

#include "formats/SceneModel.h"
#include "player/OffscreenDisplay.h"
#include "player/PlayerEngine.h"
#include "player/Surface.h"

#include <gtest/gtest.h>

#include <memory>

namespace kalimo::test {

inline constexpr std::uint16_t kRed = toPixel565(255, 0, 0);
inline constexpr std::uint16_t kGreen = toPixel565(0, 255, 0);
inline constexpr std::uint16_t kBlue = toPixel565(0, 0, 255);
inline constexpr std::uint16_t kWhite = 0xFFFF;
inline constexpr std::uint16_t kBlackPixel = 0;

inline std::unique_ptr<Display> offscreenDisplay(int w, int h) {
    auto d = std::make_unique<OffscreenDisplay>();
    if (d->createWindowed(w, h) < 0) return nullptr;
    return d;
}

struct EngineFixture : ::testing::Test {
    std::unique_ptr<SceneModel> model = std::make_unique<SceneModel>();
    PlayerSettings settings;
    std::unique_ptr<PlayerEngine> engine;

    // One screen of `frames` frames: background 1 (red), animation 1 whose first 40×40 cell is green
    // on white, photo 0 (blue, landscape).
    void SetUp() override {
        settings.outputWidth = 1024;
        settings.outputHeight = 768;
        settings.stage.advance(settings.stage.load(), kStagePlaying);
        SceneModel& m = *model;
        m.bgCount = 1;
        m.animationCount = 1;
        m.photoCount = 1;
        m.screenCount = 1;
        ScreenRecord& s = m.screens[0];
        s.bg = 1;
        s.frameCount = 1000;
        s.slideCount = 1;
        s.slidePhotos[0] = 0;
        s.slidePhotoScale[0] = 0;
        s.slidePhotoSrc[0] = Rect16{0, 0, 1024, 768};
        m.photos[0].src = Rect16{0, 0, 1024, 768};
    }

    CartoonRecord& addCartoon(int i, int x, int y) {
        CartoonRecord& c = model->screens[0].cartoons[i];
        c.image = 1;
        c.pos = Rect16{0, 0, 40, 40};
        c.path[0] = PathPoint{std::int16_t(x), std::int16_t(y), 0, 0};
        return c;
    }

    SmallPhotoRecord& addCard(int j, int x, int y, int w, int h) {
        ScreenRecord& s = model->screens[0];
        s.smallCount = std::uint8_t(std::max<int>(s.smallCount, j + 1));
        SmallPhotoRecord& r = s.smallPhotos[j];
        r.selNum = 1;
        r.size = Rect16{0, 0, std::int16_t(w), std::int16_t(h)};
        r.path[0] = PathPoint{std::int16_t(x), std::int16_t(y), 0, 0};
        return r;
    }

    // Creates the engine and its surfaces and paints the album's pictures. Without the gradient
    // masks a soft-masked card stays as it was built.
    void start(EngineOptions options = {}, bool masks = false) {
        if (options.columnsPerBuildStep == 0) options.columnsPerBuildStep = 64;
        engine = std::make_unique<PlayerEngine>(*model, settings, options);
        ASSERT_EQ(engine->initDisplay(offscreenDisplay), 0);
        SurfacePool& pool = engine->pool();
        if (Surface* bg = pool.backgroundPicture(1)) bg->clearRaw(kRed);
        if (Surface* a = pool.animationPicture(1)) {
            a->clearRaw(kWhite);
            a->fillRect(Rect{0, 0, 40, 40}, kGreen);
        }
        if (Surface* p = pool.photo(0)) p->clearRaw(kBlue);
        if (masks) {
            ASSERT_EQ(engine->buildGradientMasks(), 0);
        }
        engine->prepareScenes();
        engine->startScreen(0);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine->drawFrame();
            engine->buildStep();
        }
    }

    std::uint16_t at(int x, int y) { return engine->pool().composition()->pixel(x, y); }
};

}  // namespace kalimo::test
