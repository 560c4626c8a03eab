// The idle watch between shows: one tick (every second) and one desktop comparison (every 30 s at
// most, 1366×768 RGB32, in place). Their sum per minute is the watch's own CPU cost.
#include "saver/IdleWatch.h"
#include "saver/ScreenChange.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace kalimo;

void BM_IdleTick(benchmark::State& state) {
    IdleWatch watch(0);
    IdleObservation in;
    in.waitTimeIndex = 10;
    in.cursor = CursorPos{1, 1};
    in.channelBeat = 5;
    for (auto _ : state) {
        in.nowMs += 1000;
        benchmark::DoNotOptimize(watch.tick(in));
    }
}
BENCHMARK(BM_IdleTick);

void BM_DesktopCompare1366x768(benchmark::State& state) {
    const int w = 1366, h = 768, bpl = w * 4;
    std::vector<std::uint8_t> a(std::size_t(bpl) * h, 0x40), b = a;
    const PixelView va{a.data(), w, h, bpl, 4}, vb{b.data(), w, h, bpl, 4};
    // The usual case: nothing moved, with our main window left out.
    const std::vector<ScreenRect> own{{100, 100, 1060, 680}};
    for (auto _ : state) benchmark::DoNotOptimize(desktopChanged(va, vb, own));
    state.SetBytesProcessed(state.iterations() * std::int64_t(a.size()));
}
BENCHMARK(BM_DesktopCompare1366x768);

}  // namespace
