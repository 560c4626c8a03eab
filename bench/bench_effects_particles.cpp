// The screen effect's share of a frame at 1366×768: moving the 30 particles and laying them over a
// finished composition, with per-particle alpha (hardware effects on) and with the plain keyed
// copy. Each frame is timed alone; wall and thread CPU time are reported, since the machine the
// numbers come from may be shared.

#include "bench/BenchTiming.h"
#include "formats/SceneModel.h"
#include "player/OffscreenDisplay.h"
#include "player/PlayerEngine.h"
#include "player/ScreenEffects.h"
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

void particleFrames(benchmark::State& state, bool alpha) {
    SceneModel model;
    PlayerSettings settings;
    settings.outputWidth = kW;
    settings.outputHeight = kH;
    settings.hardwareEffects = alpha;
    settings.screenEffect = int(state.range(0));
    settings.stage.advance(settings.stage.load(), kStagePlaying);
    PlayerEngine engine(model, settings);
    const int st = engine.initDisplay([](int w, int h) -> std::unique_ptr<Display> {
        auto d = std::make_unique<OffscreenDisplay>();
        if (d->createWindowed(w, h) < 0) return nullptr;
        return d;
    });
    if (st != 0 || loadParticleSheet(engine) < 0) {
        state.SkipWithError("display");
        return;
    }
    Surface* composition = engine.pool().composition();
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            composition->setPixel(x, y, ((x / 16 + y / 16) % 2) ? toPixel565(30, 90, 160) : toPixel565(200, 180, 60));
    setupParticles(engine);

    std::vector<double> wall, cpu;
    wall.reserve(std::size_t(state.max_iterations));
    cpu.reserve(std::size_t(state.max_iterations));
    for (auto _ : state) {
        const double c0 = threadCpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        drawParticles(engine);
        const auto t1 = std::chrono::steady_clock::now();
        cpu.push_back(threadCpuMs() - c0);
        wall.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    if (wall.empty()) return;
    state.counters["median_ms"] = percentile(wall, 50);
    state.counters["p99_ms"] = percentile(wall, 99);
    state.counters["cpu_median_ms"] = percentile(cpu, 50);
    state.counters["cpu_p99_ms"] = percentile(cpu, 99);
}

void BM_ParticlesAlpha(benchmark::State& state) { particleFrames(state, true); }
void BM_ParticlesKeyed(benchmark::State& state) { particleFrames(state, false); }

// Snow (falling with sway) and balloons (rising).
BENCHMARK(BM_ParticlesAlpha)->Arg(2)->Arg(5)->Iterations(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParticlesKeyed)->Arg(2)->Arg(5)->Iterations(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kalimo
