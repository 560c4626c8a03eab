// Screen-start work of captions and frame shapes: rendering a caption into the caption surface
// (1366×768) and cutting a frame shape into a photo card, per shape.

#include "player/Captions.h"
#include "player/FrameShapes.h"
#include "player/Surface.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdlib>
#include <memory>

namespace {

using kalimo::Rect;
using kalimo::Surface;

void ensureGuiApplication() {
    if (QCoreApplication::instance()) return;
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "bench_effects_shapes";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

void BM_RenderCaption(benchmark::State& state) {
    ensureGuiApplication();
    auto surface = Surface::create(1366, 768);
    surface->setColorKey(kalimo::Rgb{0, 0, 0});
    kalimo::CaptionLine c;
    c.faceName = "华文行楷";
    c.height = std::uint8_t(state.range(0));
    c.weight = 700;
    c.effect = std::uint8_t(state.range(1));
    c.colour = 0x30C0FF;
    c.lineSpacing = 4;
    c.text = "春眠不觉晓，处处闻啼鸟。\r\n夜来风雨声，花落知多少。\r\nA quiet spring morning, birds everywhere.";
    for (auto _ : state) {
        surface->clearRaw(0);
        benchmark::DoNotOptimize(kalimo::renderCaptionInto(surface.get(), c, 600, 400));
    }
}
BENCHMARK(BM_RenderCaption)->Args({24, 0})->Args({36, 3})->Args({72, 1})->Unit(benchmark::kMicrosecond);

void BM_FrameShape(benchmark::State& state) {
    auto canvas = Surface::create(1024, 1024);
    canvas->setColorKey(kalimo::Rgb{0, 0, 0});
    auto card = Surface::create(768, 768);
    card->setColorKey(kalimo::Rgb{255, 255, 255});
    const int n = int(state.range(0));
    for (auto _ : state) {
        card->fillRect(Rect{0, 0, 400, 300}, 0x1234);
        benchmark::DoNotOptimize(kalimo::drawFrameShapeOn(canvas.get(), card.get(), 400, 300, n, 8, 30, 0x2080F0));
    }
}
BENCHMARK(BM_FrameShape)->DenseRange(1, 13)->DenseRange(21, 23)->Arg(15)->Unit(benchmark::kMicrosecond);

}  // namespace
