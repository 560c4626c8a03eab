// Whole frames of the demo album at 1366×768 with everything on: the album's transitions,
// captions, frame shapes, slide pages and cartoons, and a screen effect drawn with per-particle
// alpha (hardware effects on). One pass over the album is rendered headless with a seed; the CPU
// time of every drawFrame (with the offscreen present) is recorded, and so is that of the
// background build step that follows it. Reported: median, 99th percentile and worst frame, and
// how many frames took longer than 4 ms and than 8 ms.
//
// The album is the one the build makes (app/Data/屏保相册/演示相册.sc_ beside the programs);
// KALIMO_DEMO_ALBUM names another.

#include "bench/BenchTiming.h"
#include "player/ShowRenderer.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace kalimo {
namespace {

using bench::percentile;

namespace fs = std::filesystem;

fs::path demoAlbum() {
    if (const char* p = std::getenv("KALIMO_DEMO_ALBUM"); p && *p) return p;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return self.parent_path().parent_path() / "app" / "Data" / "屏保相册" / "演示相册.sc_";
}

void BM_DemoShowFrame(benchmark::State& state) {
    // Captions need fonts, and fonts need a GUI application.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "bench_demo_show";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* gui = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    (void)gui;

    RenderOptions options;
    options.albumPath = demoAlbum();
    options.programDir = fs::temp_directory_path() / "kalimo-bench-none";
    options.width = 1366;
    options.height = 768;
    options.hardwareEffects = true;
    options.screenEffect = int(state.range(0));
    options.transitionEffect = 0;
    options.lastFrame = int(state.range(1));
    options.firstFrame = options.lastFrame;
    options.seed = 11;
    options.timeFrames = true;

    std::vector<double> draw, both;
    for (auto _ : state) {
        const RenderResult r = renderShow(options, [](int, const Surface&, std::string&) { return true; });
        if (!r.ok) {
            state.SkipWithError(r.error.c_str());
            return;
        }
        for (std::size_t i = 0; i < r.drawMs.size(); ++i) {
            draw.push_back(r.drawMs[i]);
            both.push_back(r.drawMs[i] + r.buildMs[i]);
        }
    }
    state.counters["frames"] = double(draw.size());
    state.counters["draw_median_ms"] = percentile(draw, 50);
    state.counters["draw_p99_ms"] = percentile(draw, 99);
    state.counters["draw_max_ms"] = percentile(draw, 100);
    state.counters["with_build_p99_ms"] = percentile(both, 99);
    state.counters["with_build_max_ms"] = percentile(both, 100);
    auto over = [](const std::vector<double>& v, double ms) {
        return double(std::count_if(v.begin(), v.end(), [ms](double t) { return t > ms; }));
    };
    state.counters["draw_over_4ms"] = over(draw, 4.0);
    // Over 8 ms a frame eats half of the 16 ms gate: the hitch a user sees at a screen change.
    state.counters["draw_over_8ms"] = over(draw, 8.0);
    state.counters["with_build_over_8ms"] = over(both, 8.0);
}
// Screen effect 7 ("彩心", rising hearts) over about one pass of the album.
BENCHMARK(BM_DemoShowFrame)->Args({7, 12000})->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace kalimo
