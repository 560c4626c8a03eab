// Whole frames of a busy screen at 1366×768: background, eight cartoons (three blended), six
// rotated and soft-masked photo cards with alpha paths, decorations, hardware effects on. Each
// drawFrame (with the offscreen present) is timed alone; the soft-mask builds run between frames
// with a fixed amount of work, as the render thread does, and are not counted.

#include "bench/BenchTiming.h"
#include "formats/SceneModel.h"
#include "player/OffscreenDisplay.h"
#include "player/PlayerEngine.h"
#include "player/Surface.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <time.h>

namespace kalimo {
namespace {

using bench::percentile;
using bench::threadCpuMs;

constexpr int kW = 1366, kH = 768;

std::unique_ptr<SceneModel> busyScreen() {
    auto m = std::make_unique<SceneModel>();
    m->bgCount = 1;
    m->animationCount = 3;
    m->frameCount = 1;
    m->photoCount = 6;
    m->screenCount = 1;
    ScreenRecord& s = m->screens[0];
    s.bg = 1;
    s.frameCount = 60000;
    for (int i = 0; i < 8; ++i) {
        CartoonRecord& c = s.cartoons[i];
        c.image = std::uint8_t(1 + i % 3);
        c.pos = Rect16{0, 0, 120, 120};
        c.frameCount = 8;
        c.row = 4;
        c.rate = 3;
        c.foreground = std::uint8_t(i % 2);
        c.path[0] = PathPoint{std::int16_t(100 + 140 * i), std::int16_t(50 + 60 * i), std::int16_t(7 + i), 5};
        c.path[1] = PathPoint{std::int16_t(1200 - 100 * i), 700, -9, -4};
        c.loop = 1;
        if (i < 3) c.alphaPath[0] = AlphaStep{1, 0, 30000, 90, 200};
    }
    for (int j = 0; j < 6; ++j) {
        s.slidePhotos[j] = std::uint8_t(j);
        s.slidePhotoSrc[j] = Rect16{100, 50, 700, 600};
        SmallPhotoRecord& r = s.smallPhotos[j];
        r.selNum = std::uint8_t(j + 1);
        r.size = Rect16{0, 0, 320, 240};
        r.path[0] = PathPoint{std::int16_t(60 + 200 * j), std::int16_t(80 + 90 * j), 3, 2};
        r.floatParam = Quad{std::int16_t(60 + j), 1, std::int16_t(20 * j), 25};
        r.rotateAngle[0] = std::int16_t(j * 7 - 15);
        r.mask = std::uint8_t(1 + j % 3);
        r.alphaPath[0] = AlphaStep{1, 0, 30000, 60, 230};
        r.reverse = 1;
        r.reverseStartFrame = 30000;
    }
    s.smallCount = 6;
    for (int k = 0; k < 4; ++k) {
        s.transFrames[k] = 1;
        s.transPos[k] = Rect16{0, 0, 200, 150};
        s.transDisplay[k] = Rect16{std::int16_t(50 + 300 * k), 600, std::int16_t(k % 2 ? 200 : 260), 150};
    }
    return m;
}

void paint(Surface* s, std::uint16_t a, std::uint16_t b) {
    if (!s) return;
    for (int y = 0; y < s->height(); ++y)
        for (int x = 0; x < s->width(); ++x) s->setPixel(x, y, ((x / 16 + y / 16) % 2) ? a : b);
}

void BM_Frame(benchmark::State& state) {
    auto model = busyScreen();
    PlayerSettings settings;
    settings.outputWidth = kW;
    settings.outputHeight = kH;
    settings.sceneOffsetX = (kW - 1024) / 2;
    settings.screenSize = 1;
    settings.hardwareEffects = true;
    settings.stage.advance(settings.stage.load(), kStagePlaying);
    EngineOptions options;
    options.columnsPerBuildStep = 24;
    PlayerEngine engine(*model, settings, options);
    const int st = engine.initDisplay([](int w, int h) -> std::unique_ptr<Display> {
        auto d = std::make_unique<OffscreenDisplay>();
        if (d->createWindowed(w, h) < 0) return nullptr;
        return d;
    });
    if (st != 0) {
        state.SkipWithError("display");
        return;
    }
    SurfacePool& pool = engine.pool();
    paint(pool.backgroundPicture(1), toPixel565(30, 90, 160), toPixel565(40, 120, 60));
    for (int a = 1; a <= 3; ++a) paint(pool.animationPicture(a), 0xFFFF, toPixel565(200, 40 * a, 20));
    paint(pool.framePicture(1), 0, toPixel565(180, 150, 20));
    for (int p = 0; p < 6; ++p) paint(pool.photo(p), toPixel565(250, 250, 250), toPixel565(20 * p, 200, 100));
    engine.buildGradientMasks();
    engine.prepareScenes();
    engine.startScreen(0);

    std::vector<double> wall, cpu;
    wall.reserve(std::size_t(state.max_iterations));
    cpu.reserve(std::size_t(state.max_iterations));
    for (auto _ : state) {
        const double c0 = threadCpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(engine.drawFrame());
        const auto t1 = std::chrono::steady_clock::now();
        cpu.push_back(threadCpuMs() - c0);
        wall.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        state.PauseTiming();
        engine.buildStep();
        state.ResumeTiming();
    }
    if (wall.empty()) return;
    state.counters["median_ms"] = percentile(wall, 50);
    state.counters["p99_ms"] = percentile(wall, 99);
    state.counters["cpu_median_ms"] = percentile(cpu, 50);
    state.counters["cpu_p99_ms"] = percentile(cpu, 99);
}
BENCHMARK(BM_Frame)->Iterations(3000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kalimo
