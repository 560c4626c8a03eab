// Megapixels per second of the player's pixel operations at full frame (1366×768) and on sprites
// (40×40), each beside pixman doing the nearest equivalent on r5g6b5 in the same run:
//   copy      <-> SRC
//   stretch   <-> SRC with a nearest-filtered scale transform
//   blendRect <-> OVER with a solid constant-alpha mask
//   fill      <-> pixman_fill
// Keyed operations and rotation have no pixman counterpart and are reported alone.

#include "player/PixelOps.h"
#include "player/Surface.h"

#include <benchmark/benchmark.h>

#ifdef KALIMO_HAVE_PIXMAN
#include <pixman.h>
#endif

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace {

using kalimo::Rect;
using kalimo::Surface;

struct Size {
    int w, h;
    std::string name() const { return std::to_string(w) + "x" + std::to_string(h); }
};

std::unique_ptr<Surface> noise(int w, int h, std::uint32_t seed, std::uint16_t key = 0, int keyPercent = 0) {
    auto s = Surface::create(w, h);
    std::uint32_t x = seed * 2654435761u + 1;
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < w; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            s->setPixel(i, y, int(x % 100) < keyPercent ? key : std::uint16_t(x >> 7));
        }
    return s;
}

void setRate(benchmark::State& state, std::int64_t pixelsPerCall) {
    state.counters["MP/s"] = benchmark::Counter(double(pixelsPerCall) * double(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
}

// Source size for the scaled cases: a 1024×768 photo onto the frame, a 64×64 cell onto a sprite.
Size scaledSource(const Size& dst) { return dst.w > 100 ? Size{1024, 768} : Size{64, 64}; }

// ---- ours ----------------------------------------------------------------------------------------

void kalimoCopy(benchmark::State& state, Size sz, bool keyed) {
    auto src = noise(sz.w, sz.h, 1, 0xFFFF, 30);
    src->setColorKey({255, 255, 255});
    auto dst = noise(sz.w, sz.h, 2);
    for (auto _ : state) {
        kalimo::copy(dst.get(), 0, 0, src.get(), src->bounds(), keyed);
        benchmark::ClobberMemory();
    }
    setRate(state, std::int64_t(sz.w) * sz.h);
}

void kalimoStretch(benchmark::State& state, Size sz, Size from, bool keyed) {
    auto src = noise(from.w, from.h, 3, 0xFFFF, 30);
    src->setColorKey({255, 255, 255});
    auto dst = noise(sz.w, sz.h, 4);
    for (auto _ : state) {
        kalimo::stretch(dst.get(), dst->bounds(), src.get(), src->bounds(), keyed);
        benchmark::ClobberMemory();
    }
    setRate(state, std::int64_t(sz.w) * sz.h);
}

void kalimoBlend(benchmark::State& state, Size sz) {
    auto src = noise(sz.w, sz.h, 5);
    auto dst = noise(sz.w, sz.h, 6);
    for (auto _ : state) {
        kalimo::blendRect(dst.get(), src.get(), 128, 0, 0, sz.w, sz.h);
        benchmark::ClobberMemory();
    }
    setRate(state, std::int64_t(sz.w) * sz.h);
}

void kalimoFill(benchmark::State& state, Size sz) {
    auto dst = noise(sz.w, sz.h, 7);
    for (auto _ : state) {
        dst->clearRaw(0x1234);
        benchmark::ClobberMemory();
    }
    setRate(state, std::int64_t(sz.w) * sz.h);
}

void kalimoRotate(benchmark::State& state, Size sz) {
    auto src = noise(sz.w, sz.h, 8);
    auto dst = Surface::create(sz.w * 3 / 2, sz.h * 3 / 2);
    std::int64_t px = 0;
    for (auto _ : state) {
        const auto r = kalimo::rotateInto(src.get(), sz.w, sz.h, 30, dst.get());
        px = std::int64_t(r.outWidth) * r.outHeight;
        benchmark::ClobberMemory();
    }
    setRate(state, px);
}

// ---- pixman --------------------------------------------------------------------------------------

#ifdef KALIMO_HAVE_PIXMAN
pixman_image_t* wrap(Surface& s) {
    return pixman_image_create_bits(PIXMAN_r5g6b5, s.width(), s.height(), reinterpret_cast<std::uint32_t*>(s.bytes()),
                                    int(s.pitch()));
}

void pixmanCopy(benchmark::State& state, Size sz) {
    auto src = noise(sz.w, sz.h, 1);
    auto dst = noise(sz.w, sz.h, 2);
    pixman_image_t* s = wrap(*src);
    pixman_image_t* d = wrap(*dst);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, sz.w, sz.h);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(s);
    pixman_image_unref(d);
    setRate(state, std::int64_t(sz.w) * sz.h);
}

void pixmanStretch(benchmark::State& state, Size sz, Size from) {
    auto src = noise(from.w, from.h, 3);
    auto dst = noise(sz.w, sz.h, 4);
    pixman_image_t* s = wrap(*src);
    pixman_image_t* d = wrap(*dst);
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(double(from.w) / sz.w),
                                pixman_double_to_fixed(double(from.h) / sz.h));
    pixman_image_set_transform(s, &t);
    pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, sz.w, sz.h);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(s);
    pixman_image_unref(d);
    setRate(state, std::int64_t(sz.w) * sz.h);
}

void pixmanBlend(benchmark::State& state, Size sz) {
    auto src = noise(sz.w, sz.h, 5);
    auto dst = noise(sz.w, sz.h, 6);
    pixman_image_t* s = wrap(*src);
    pixman_image_t* d = wrap(*dst);
    const pixman_color_t half{0, 0, 0, 0x8080};
    pixman_image_t* mask = pixman_image_create_solid_fill(&half);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, s, mask, d, 0, 0, 0, 0, 0, 0, sz.w, sz.h);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(mask);
    pixman_image_unref(s);
    pixman_image_unref(d);
    setRate(state, std::int64_t(sz.w) * sz.h);
}

void pixmanFill(benchmark::State& state, Size sz) {
    auto dst = noise(sz.w, sz.h, 7);
    for (auto _ : state) {
        pixman_fill(reinterpret_cast<std::uint32_t*>(dst->bytes()), int(dst->pitch() / 4), 16, 0, 0, sz.w, sz.h,
                    0x1234);
        benchmark::ClobberMemory();
    }
    setRate(state, std::int64_t(sz.w) * sz.h);
}
#endif

void reg(const std::string& name, std::function<void(benchmark::State&)> fn) {
    benchmark::RegisterBenchmark(name.c_str(), [fn](benchmark::State& s) { fn(s); });
}

int registerAll() {
    for (const Size sz : {Size{1366, 768}, Size{40, 40}}) {
        const std::string n = sz.name();
        const Size from = scaledSource(sz);
        reg("copy/" + n + "/kalimo", [=](benchmark::State& s) { kalimoCopy(s, sz, false); });
#ifdef KALIMO_HAVE_PIXMAN
        reg("copy/" + n + "/pixman_src", [=](benchmark::State& s) { pixmanCopy(s, sz); });
#endif
        reg("stretch/" + n + "/kalimo", [=](benchmark::State& s) { kalimoStretch(s, sz, from, false); });
#ifdef KALIMO_HAVE_PIXMAN
        reg("stretch/" + n + "/pixman_src_nearest", [=](benchmark::State& s) { pixmanStretch(s, sz, from); });
#endif
        // Shrinking: a frame-sized picture onto a 768×768 card, a 40×40 cell onto 24×24.
        const Size small = sz.w > 100 ? Size{768, 768} : Size{24, 24};
        reg("shrink/" + small.name() + "/kalimo", [=](benchmark::State& s) { kalimoStretch(s, small, sz, false); });
#ifdef KALIMO_HAVE_PIXMAN
        reg("shrink/" + small.name() + "/pixman_src_nearest", [=](benchmark::State& s) { pixmanStretch(s, small, sz); });
#endif
        reg("blendRect/" + n + "/kalimo", [=](benchmark::State& s) { kalimoBlend(s, sz); });
#ifdef KALIMO_HAVE_PIXMAN
        reg("blendRect/" + n + "/pixman_over_solid_mask", [=](benchmark::State& s) { pixmanBlend(s, sz); });
#endif
        reg("fill/" + n + "/kalimo", [=](benchmark::State& s) { kalimoFill(s, sz); });
#ifdef KALIMO_HAVE_PIXMAN
        reg("fill/" + n + "/pixman_fill", [=](benchmark::State& s) { pixmanFill(s, sz); });
#endif
        reg("copyKeyed/" + n + "/kalimo", [=](benchmark::State& s) { kalimoCopy(s, sz, true); });
        reg("stretchKeyed/" + n + "/kalimo", [=](benchmark::State& s) { kalimoStretch(s, sz, from, true); });
        reg("rotate30/" + n + "/kalimo", [=](benchmark::State& s) { kalimoRotate(s, sz); });
    }
    return 0;
}

const int registered = registerAll();

}  // namespace
