#include "player/ShowRenderer.h"

#include "core/FileIO.h"
#include "player/AlbumLoader.h"
#include "player/OffscreenDisplay.h"
#include "player/PictureLoading.h"
#include "player/PlayerEngine.h"
#include "player/ScreenEffects.h"
#include "player/Surface.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include <time.h>

namespace kalimo {

namespace {

// Soft-mask and slide-page columns blended per frame in a seeded render. About what the player
// manages in its 14 ms budget on a slow machine; any fixed value gives repeatable frames.
constexpr int kSeededColumnsPerStep = 128;

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

std::uint32_t clockSeed() {
    return static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// Every list of transition effects in the album made to hold one effect.
void forceTransition(SceneModel& model, int effect) {
    auto one = [effect](TransList& list, std::uint8_t& length) {
        list.fill(0);
        list[0] = std::uint8_t(effect);
        length = 1;
    };
    one(model.transEffectScreenSlider, model.transEffectScreenSliderLen);
    one(model.transEffectSlider, model.transEffectSliderLen);
    one(model.transEffectScreen, model.transEffectScreenLen);
    for (ScreenRecord& s : model.screens) one(s.transEffect, s.transEffectLen);
    for (auto& group : model.slides)
        for (SlideRecord& g : group) one(g.transEffect, g.transEffectLen);
}

std::uint64_t mix64(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

}  // namespace

std::uint64_t frameHash(const Surface& image) {
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ (std::uint64_t(image.width()) << 32) ^ std::uint64_t(image.height());
    if (!image.hasPixels()) return mix64(h);
    for (int y = 0; y < image.height(); ++y) {
        const std::uint16_t* row = image.row(y);
        int x = 0;
        // Four pixels at a time; a multiply-rotate step per word keeps it well under a millisecond.
        for (; x + 4 <= image.width(); x += 4) {
            std::uint64_t word;
            std::memcpy(&word, row + x, sizeof word);
            h = (h ^ word) * 0x100000001B3ULL;
            h = (h << 29) | (h >> 35);
        }
        for (; x < image.width(); ++x) h = ((h ^ row[x]) * 0x100000001B3ULL);
    }
    return mix64(h);
}

std::uint64_t chainHash(std::uint64_t digest, std::uint64_t frame) { return mix64(digest ^ mix64(frame + 0x632BE59BD9B4E019ULL)); }

int screenSizeIndexFor(int width, int height) {
    if (width == 1366 && height == 768) return 1;
    if (width == 1280 && height == 800) return 2;
    return 0;
}

std::string frameFileName(int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", frame);
    return name;
}

bool writePng(const Surface& image, const std::filesystem::path& file, std::string* error) {
    if (!image.hasPixels()) {
        if (error) *error = "empty frame";
        return false;
    }
    const QImage view(image.bytes(), image.width(), image.height(), qsizetype(image.pitch()), QImage::Format_RGB16);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!view.save(&buffer, "PNG")) {
        if (error) *error = "cannot encode " + file.string();
        return false;
    }
    if (!writeFileAtomic(file, png.constData(), std::size_t(png.size()))) {
        if (error) *error = "cannot write " + file.string();
        return false;
    }
    return true;
}

RenderResult renderShow(const RenderOptions& options, const FrameSink& sink) {
    RenderResult result;
    const std::uint32_t seed = options.seed ? *options.seed : clockSeed();

    PlayerSettings settings;
    settings.outputWidth = options.width;
    settings.outputHeight = options.height;
    settings.sceneOffsetX = (options.width - 1024) / 2;
    settings.sceneOffsetY = (options.height - 768) / 2;
    settings.screenSize = screenSizeIndexFor(options.width, options.height);
    settings.hardwareEffects = options.hardwareEffects;
    settings.screenEffect = options.screenEffect;
    settings.photoFrames = photoFramesFor(options.photoTimeIndex);

    EngineOptions engineOptions;
    engineOptions.seed = seed;
    if (options.seed) {
        engineOptions.columnsPerBuildStep = kSeededColumnsPerStep;
        // Nothing may depend on the time of day: a clock that moves one frame per reading.
        auto ticks = std::make_shared<std::int64_t>(0);
        engineOptions.clockMs = [ticks] { return *ticks += 16; };
    }

    auto model = std::make_unique<SceneModel>();
    PlayerEngine engine(*model, settings, engineOptions);

    AlbumLoadSettings load;
    load.albumPath = options.albumPath;
    load.appDir = options.programDir;
    load.photoRandom = options.photoRandom;
    load.photoFrames = settings.photoFrames;
    load.outputWidth = options.width;
    load.outputHeight = options.height;
    load.random = seededRandom(seed);
    load.extractToProgramDir = false;
    if (!loadAlbum(engine, load, nullptr, &result.error)) return result;
    if (options.transitionEffect >= 1 && options.transitionEffect <= 16) forceTransition(*model, options.transitionEffect);
    engine.prepareScenes();

    OffscreenDisplay* display = nullptr;
    const int status = engine.initDisplay([&display](int w, int h) -> std::unique_ptr<Display> {
        auto d = std::make_unique<OffscreenDisplay>();
        if (d->createWindowed(w, h) < 0) return nullptr;
        display = d.get();
        return d;
    });
    if (status < 0 || !display) {
        result.error = "cannot create the player's surfaces (status " + std::to_string(status) + ")";
        engine.releaseSurfaces();
        return result;
    }
    // The player draws the particle sheet into the start picture when its window opens; it only
    // serves the screen effect, so a render without one skips the drawing.
    if (settings.screenEffect != 0) loadParticleSheet(engine);

    settings.stage.advance(kStageIdle, kStageLoading);
    PictureLoadOptions pictures;
    pictures.albumPath = options.albumPath;
    pictures.appDir = options.programDir;
    if (!loadPictures(engine, pictures, &result.error)) {
        engine.releaseSurfaces();
        return result;
    }
    engine.prepareFirstScreen();
    settings.stage.advance(kStageLoading, kStageLoaded);
    settings.stage.advance(kStageLoaded, kStagePlaying);

    const int step = std::max(options.step, 1);
    if (options.timeFrames) {
        // Enough for a benchmark run; a longer one grows the lists as it goes.
        const std::size_t expected = std::size_t(std::clamp(options.lastFrame, 0, 1 << 20));
        result.drawMs.reserve(expected);
        result.buildMs.reserve(expected);
    }
    for (int frame = 1; frame <= options.lastFrame; ++frame) {
        const int screenBefore = engine.state().currentScreen;
        if (options.timeFrames) {
            const double t0 = threadCpuMs();
            engine.drawFrame();
            const double t1 = threadCpuMs();
            engine.warmStep(PlayerEngine::kWarmSliceBytes);
            engine.buildStep();
            result.drawMs.push_back(t1 - t0);
            result.buildMs.push_back(threadCpuMs() - t1);
        } else {
            // Files have no frame deadline: surfaces are left to take their pages when first drawn
            // into, and those a show never reaches take none.
            engine.drawFrame();
            engine.buildStep();
        }
        if (options.untilShowEnds && screenBefore != 0 && engine.state().currentScreen == 0) {
            result.showEnded = true;
            break;
        }
        ++result.framesDrawn;
        if (frame < options.firstFrame || (frame - options.firstFrame) % step != 0) continue;
        // The sink reads the presented frame in place: a copy of every frame (a fresh 2 MB block
        // at 1366x768) cost an export about a fifth of its time.
        bool presented = false;
        const bool taken = display->withLastFrame([&](const Surface& image) {
            presented = true;
            return sink(frame, image, result.error);
        });
        if (!presented) result.error = "frame " + std::to_string(frame) + " was not presented";
        if (!taken) {
            engine.releaseSurfaces();
            return result;
        }
        ++result.framesWritten;
    }
    engine.releaseSurfaces();
    result.ok = true;
    return result;
}

}  // namespace kalimo
