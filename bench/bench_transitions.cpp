// One transition frame of each effect at 1366×768: the incoming page's patches onto the old-page
// snapshot and the snapshot onto the composition (kinds 1 and 2), averaged over the whole run of
// 150 frames. The argument is the effect number.

#include "formats/SceneModel.h"
#include "player/OffscreenDisplay.h"
#include "player/PlayerEngine.h"
#include "player/Surface.h"
#include "player/Transitions.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace kalimo {
namespace {

constexpr int kW = 1366, kH = 768;

void BM_TransitionFrame(benchmark::State& state) {
    const int effect = int(state.range(0));
    auto model = std::make_unique<SceneModel>();
    PlayerSettings settings;
    settings.outputWidth = kW;
    settings.outputHeight = kH;
    PlayerEngine engine(*model, settings);
    if (engine.initDisplay([](int w, int h) -> std::unique_ptr<Display> {
            auto d = std::make_unique<OffscreenDisplay>();
            if (d->createWindowed(w, h) < 0) return nullptr;
            return d;
        }) != 0) {
        state.SkipWithError("no display");
        return;
    }
    TransitionLists& t = engine.state().transitions;
    t.lists[0][0] = std::uint8_t(effect);
    t.length[0] = 1;
    t.cursor[0] = 0;
    auto incoming = Surface::create(kW, kH);
    incoming->clear(Rgb{200, 40, 40});
    Surface* old = engine.pool().oldPage();
    old->clear(Rgb{20, 40, 200});
    const Rect full{0, 0, kW, kH};
    std::uint32_t f = 1;
    for (auto _ : state) {
        drawTransition(engine, kTransitionScreenSlides, f, incoming.get(), full, old, full);
        f = f >= kTransitionFrames ? 1 : f + 1;
    }
    benchmark::DoNotOptimize(engine.pool().composition()->pixel(kW / 2, kH / 2));
}
BENCHMARK(BM_TransitionFrame)->DenseRange(1, 16)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kalimo
