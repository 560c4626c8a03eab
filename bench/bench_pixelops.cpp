// Megapixels per second of the player's pixel operations at full frame (1366×768) and on sprites
// (40×40), each beside the libraries a player like ours could have used instead, doing the nearest
// equivalent on 5-6-5 pixels in the same run:
//   op            pixman                      SDL2 software surface         Qt raster (QPainter, RGB16)
//   copy          SRC                         SDL_BlitSurface               drawImage, Source mode
//   copyKeyed     -                           SDL_BlitSurface + colour key  -
//   stretch       SRC, nearest transform      SDL_BlitScaled                drawImage(rect), no smoothing
//   stretchKeyed  -                           SDL_BlitScaled + colour key   -
//   blendRect     OVER, solid 50 % mask       surface alpha mod, BLEND      drawImage at opacity 0.5
//   fill          pixman_fill                 SDL_FillRect                  fillRect, Source mode
//   toScreen      -                           -                             drawImage(rect), RGB32
// Rotation has no like-for-like counterpart and is reported alone. After the run a table gives each
// operation's rate beside its fastest peer (medians when run with --benchmark_repetitions).

#include "player/PixelOps.h"
#include "player/Surface.h"

#include <benchmark/benchmark.h>

#ifdef KALIMO_HAVE_PIXMAN
#include <pixman.h>
#endif

#include <QImage>
#include <QPainter>

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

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

// ---- SDL2 software surfaces -----------------------------------------------------------------------

struct SdlSurface {
    SDL_Surface* s;
    explicit SdlSurface(Surface& px)
        : s(SDL_CreateRGBSurfaceWithFormatFrom(px.bytes(), px.width(), px.height(), 16, int(px.pitch()),
                                               SDL_PIXELFORMAT_RGB565)) {}
    ~SdlSurface() { SDL_FreeSurface(s); }
    SdlSurface(const SdlSurface&) = delete;
    SdlSurface& operator=(const SdlSurface&) = delete;
};

void sdlCopy(benchmark::State& state, Size sz, bool keyed) {
    auto src = noise(sz.w, sz.h, 1, 0xFFFF, 30);
    auto dst = noise(sz.w, sz.h, 2);
    SdlSurface s(*src), d(*dst);
    if (keyed) SDL_SetColorKey(s.s, SDL_TRUE, 0xFFFF);
    for (auto _ : state) {
        SDL_Rect to{0, 0, sz.w, sz.h};
        SDL_BlitSurface(s.s, nullptr, d.s, &to);
        benchmark::ClobberMemory();
    }
    setRate(state, std::int64_t(sz.w) * sz.h);
}

void sdlStretch(benchmark::State& state, Size sz, Size from, bool keyed) {
    auto src = noise(from.w, from.h, 3, 0xFFFF, 30);
    auto dst = noise(sz.w, sz.h, 4);
    SdlSurface s(*src), d(*dst);
    if (keyed) SDL_SetColorKey(s.s, SDL_TRUE, 0xFFFF);
    for (auto _ : state) {
        SDL_Rect to{0, 0, sz.w, sz.h};
        SDL_BlitScaled(s.s, nullptr, d.s, &to);
        benchmark::ClobberMemory();
    }
    setRate(state, std::int64_t(sz.w) * sz.h);
}

void sdlBlend(benchmark::State& state, Size sz) {
    auto src = noise(sz.w, sz.h, 5);
    auto dst = noise(sz.w, sz.h, 6);
    SdlSurface s(*src), d(*dst);
    SDL_SetSurfaceBlendMode(s.s, SDL_BLENDMODE_BLEND);
    SDL_SetSurfaceAlphaMod(s.s, 128);
    for (auto _ : state) {
        SDL_Rect to{0, 0, sz.w, sz.h};
        SDL_BlitSurface(s.s, nullptr, d.s, &to);
        benchmark::ClobberMemory();
    }
    setRate(state, std::int64_t(sz.w) * sz.h);
}

void sdlFill(benchmark::State& state, Size sz) {
    auto dst = noise(sz.w, sz.h, 7);
    SdlSurface d(*dst);
    for (auto _ : state) {
        SDL_FillRect(d.s, nullptr, 0x1234);
        benchmark::ClobberMemory();
    }
    setRate(state, std::int64_t(sz.w) * sz.h);
}

// ---- Qt raster engine -------------------------------------------------------------------------------

QImage wrapQt(Surface& s) { return QImage(s.bytes(), s.width(), s.height(), int(s.pitch()), QImage::Format_RGB16); }

void qtCopy(benchmark::State& state, Size sz) {
    auto src = noise(sz.w, sz.h, 1);
    auto dst = noise(sz.w, sz.h, 2);
    const QImage s = wrapQt(*src);
    QImage d = wrapQt(*dst);
    QPainter p(&d);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (auto _ : state) {
        p.drawImage(0, 0, s);
        benchmark::ClobberMemory();
    }
    setRate(state, std::int64_t(sz.w) * sz.h);
}

void qtStretch(benchmark::State& state, Size sz, Size from) {
    auto src = noise(from.w, from.h, 3);
    auto dst = noise(sz.w, sz.h, 4);
    const QImage s = wrapQt(*src);
    QImage d = wrapQt(*dst);
    QPainter p(&d);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRectF target(0, 0, sz.w, sz.h);
    for (auto _ : state) {
        p.drawImage(target, s);
        benchmark::ClobberMemory();
    }
    setRate(state, std::int64_t(sz.w) * sz.h);
}

void qtBlend(benchmark::State& state, Size sz) {
    auto src = noise(sz.w, sz.h, 5);
    auto dst = noise(sz.w, sz.h, 6);
    const QImage s = wrapQt(*src);
    QImage d = wrapQt(*dst);
    QPainter p(&d);
    p.setOpacity(128 / 255.0);
    for (auto _ : state) {
        p.drawImage(0, 0, s);
        benchmark::ClobberMemory();
    }
    setRate(state, std::int64_t(sz.w) * sz.h);
}

void qtFill(benchmark::State& state, Size sz) {
    auto dst = noise(sz.w, sz.h, 7);
    QImage d = wrapQt(*dst);
    QPainter p(&d);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const QColor colour(0x10, 0x44, 0xA5);  // 0x1234 in 5-6-5
    for (auto _ : state) {
        p.fillRect(0, 0, sz.w, sz.h, colour);
        benchmark::ClobberMemory();
    }
    setRate(state, std::int64_t(sz.w) * sz.h);
}

// ---- a converted frame onto the screen: our row enlarger against the painter's scaled drawImage ---

std::vector<std::uint16_t> rgb565Noise(int w, int h) {
    std::vector<std::uint16_t> px(std::size_t(w) * h);
    std::uint32_t x = 99;
    for (auto& p : px) p = std::uint16_t((x = x * 1664525u + 1013904223u) >> 16);
    return px;
}

// The window's part of presenting: the 5-6-5 frame widened and scaled into a 32-bit backing store.
void kalimoToScreen(benchmark::State& state, Size frame, Size screen) {
    auto src = rgb565Noise(frame.w, frame.h);
    // Page-aligned like a window's shared-memory backing store.
    std::unique_ptr<void, decltype(&std::free)> mem(std::aligned_alloc(4096, std::size_t(screen.w) * screen.h * 4),
                                                    &std::free);
    QImage out(static_cast<uchar*>(mem.get()), screen.w, screen.h, screen.w * 4, QImage::Format_RGB32);
    out.fill(0);  // a backing store's pages are in place before the show; a first touch is not measured
    kalimo::pixelops::BlitInfo b;
    b.src = reinterpret_cast<const std::uint8_t*>(src.data());
    b.srcPitch = frame.w * 2;
    b.srcWidth = frame.w;
    b.srcHeight = frame.h;
    b.dst = out.bits();
    b.dstPitch = out.bytesPerLine();
    b.dstWidth = screen.w;
    b.dstHeight = screen.h;
    for (auto _ : state) {
        kalimo::pixelops::stretchToXrgb32(b);
        benchmark::ClobberMemory();
    }
    setRate(state, std::int64_t(screen.w) * screen.h);
}

void qtToScreen(benchmark::State& state, Size frame, Size screen) {
    auto src = rgb565Noise(frame.w, frame.h);
    const QImage s(reinterpret_cast<const uchar*>(src.data()), frame.w, frame.h, frame.w * 2, QImage::Format_RGB16);
    QImage out(screen.w, screen.h, QImage::Format_RGB32);
    out.fill(0);
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRect target(0, 0, screen.w, screen.h);
    for (auto _ : state) {
        p.drawImage(target, s);
        benchmark::ClobberMemory();
    }
    setRate(state, std::int64_t(screen.w) * screen.h);
}

// ---- registration and the comparison table --------------------------------------------------------

benchmark::internal::Benchmark* reg(const std::string& name, std::function<void(benchmark::State&)> fn) {
    return benchmark::RegisterBenchmark(name.c_str(), [fn](benchmark::State& s) { fn(s); });
}

// One operation at one size: ours and every peer, registered side by side.
struct Peers {
    std::function<void(benchmark::State&)> kalimo, pixman, sdl, qt;
};

// realTime: rates by the clock, for operations a peer spreads over its own worker threads (the
// calling thread's CPU time would leave their work out).
void regOp(const std::string& op, const Size& sz, const Peers& p, bool realTime = false) {
    const std::string n = op + "/" + sz.name() + "/";
    auto add = [&](const std::string& who, const std::function<void(benchmark::State&)>& fn) {
        auto* b = reg(n + who, fn);
        if (realTime) b->UseRealTime();
    };
    add("kalimo", p.kalimo);
#ifdef KALIMO_HAVE_PIXMAN
    if (p.pixman) add("pixman", p.pixman);
#endif
    if (p.sdl) add("sdl2", p.sdl);
    if (p.qt) add("qt", p.qt);
}

int registerAll() {
    for (const Size sz : {Size{1366, 768}, Size{40, 40}}) {
        const Size from = scaledSource(sz);
        regOp("copy", sz,
              {[=](benchmark::State& s) { kalimoCopy(s, sz, false); },
#ifdef KALIMO_HAVE_PIXMAN
               [=](benchmark::State& s) { pixmanCopy(s, sz); },
#else
               nullptr,
#endif
               [=](benchmark::State& s) { sdlCopy(s, sz, false); }, [=](benchmark::State& s) { qtCopy(s, sz); }});
        regOp("stretch", sz,
              {[=](benchmark::State& s) { kalimoStretch(s, sz, from, false); },
#ifdef KALIMO_HAVE_PIXMAN
               [=](benchmark::State& s) { pixmanStretch(s, sz, from); },
#else
               nullptr,
#endif
               [=](benchmark::State& s) { sdlStretch(s, sz, from, false); },
               [=](benchmark::State& s) { qtStretch(s, sz, from); }});
        // Shrinking: a frame-sized picture onto a 768×768 card, a 1024×768 photo to three quarters,
        // a 40×40 cell onto 24×24.
        std::vector<std::pair<Size, Size>> shrinks;
        if (sz.w > 100) shrinks = {{{768, 768}, sz}, {{768, 576}, {1024, 768}}};
        else shrinks = {{{24, 24}, sz}};
        for (const auto& [to, big] : shrinks) {
            regOp("shrink", to,
                  {[=](benchmark::State& s) { kalimoStretch(s, to, big, false); },
#ifdef KALIMO_HAVE_PIXMAN
                   [=](benchmark::State& s) { pixmanStretch(s, to, big); },
#else
                   nullptr,
#endif
                   [=](benchmark::State& s) { sdlStretch(s, to, big, false); },
                   [=](benchmark::State& s) { qtStretch(s, to, big); }});
        }
        regOp("blendRect", sz,
              {[=](benchmark::State& s) { kalimoBlend(s, sz); },
#ifdef KALIMO_HAVE_PIXMAN
               [=](benchmark::State& s) { pixmanBlend(s, sz); },
#else
               nullptr,
#endif
               [=](benchmark::State& s) { sdlBlend(s, sz); }, [=](benchmark::State& s) { qtBlend(s, sz); }});
        regOp("fill", sz,
              {[=](benchmark::State& s) { kalimoFill(s, sz); },
#ifdef KALIMO_HAVE_PIXMAN
               [=](benchmark::State& s) { pixmanFill(s, sz); },
#else
               nullptr,
#endif
               [=](benchmark::State& s) { sdlFill(s, sz); }, [=](benchmark::State& s) { qtFill(s, sz); }});
        regOp("copyKeyed", sz,
              {[=](benchmark::State& s) { kalimoCopy(s, sz, true); }, nullptr,
               [=](benchmark::State& s) { sdlCopy(s, sz, true); }, nullptr});
        regOp("stretchKeyed", sz,
              {[=](benchmark::State& s) { kalimoStretch(s, sz, from, true); }, nullptr,
               [=](benchmark::State& s) { sdlStretch(s, sz, from, true); }, nullptr});
        reg("rotate30/" + sz.name() + "/kalimo", [=](benchmark::State& s) { kalimoRotate(s, sz); });
    }
    // The window's part of presenting: a 1366×768 frame (5-6-5) onto 4K and 1080p screens.
    for (const Size screen : {Size{3840, 2159}, Size{1920, 1079}}) {
        const Size frame{1366, 768};
        regOp("toScreen", screen,
              {[=](benchmark::State& s) { kalimoToScreen(s, frame, screen); }, nullptr, nullptr,
               [=](benchmark::State& s) { qtToScreen(s, frame, screen); }},
              true);
    }
    return 0;
}

const int registered = registerAll();

// Prints the usual console output, then one line per operation and size: our rate, the fastest
// peer's, and the ratio (≥ 1 means we are ahead). With repetitions the medians are compared.
class PeerTable final : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type == Run::RT_Aggregate ? !median : r.repetitions > 1) continue;
            const auto c = r.counters.find("MP/s");
            if (c == r.counters.end()) continue;
            std::string name = r.run_name.function_name;
            const auto slash = name.rfind('/');
            if (slash == std::string::npos) continue;
            rates_[name.substr(0, slash)][name.substr(slash + 1)] = c->second.value;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-26s %12s  %-8s %12s  %s\n", "operation/size", "kalimo MP/s", "best", "peer MP/s",
                    "ratio");
        for (const auto& [op, impls] : rates_) {
            const auto ours = impls.find("kalimo");
            if (ours == impls.end()) continue;
            std::string best;
            double bestRate = 0;
            for (const auto& [impl, rate] : impls)
                if (impl != "kalimo" && rate > bestRate) {
                    best = impl;
                    bestRate = rate;
                }
            if (best.empty()) std::printf("%-26s %12.0f  %-8s\n", op.c_str(), ours->second, "-");
            else
                std::printf("%-26s %12.0f  %-8s %12.0f  %.2fx\n", op.c_str(), ours->second, best.c_str(), bestRate,
                            ours->second / bestRate);
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, std::map<std::string, double>> rates_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    PeerTable table(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_ColorTabular
                                          : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&table);
    benchmark::Shutdown();
    return 0;
}
