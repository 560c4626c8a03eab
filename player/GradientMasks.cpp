#include "player/GradientMasks.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kalimo {
namespace {

constexpr int kSteps = 250;
constexpr double kInsetPerStep = 0.48;

// Inset of step i, and the grey of the first step that reaches each inset: a shape is drawn only
// when the inset changes, so each inset keeps the grey of its first step.
struct Steps {
    int maxInset = 0;
    std::array<int, kSteps> greyOfInset{};
};

Steps makeSteps() {
    Steps s;
    int previous = -1;
    for (int i = 0; i < kSteps; ++i) {
        const int d = int(i * kInsetPerStep);
        if (d != previous) s.greyOfInset[d] = 250 - i;
        previous = d;
        s.maxInset = d;
    }
    return s;
}

std::uint16_t grey(int g) { return toPixel565(std::uint8_t(g), std::uint8_t(g), std::uint8_t(g)); }

// Is the centre of pixel (px, py) inside the rounded rectangle [l, r) × [t, b) with a corner
// ellipse of ew × eh? (An ellipse is the case ew = r − l, eh = b − t.)
bool insideRounded(double px, double py, double l, double t, double r, double b, double ew, double eh) {
    if (px < l || px >= r || py < t || py >= b) return false;
    const double rx = std::min(ew, r - l) / 2, ry = std::min(eh, b - t) / 2;
    if (rx <= 0 || ry <= 0) return true;
    const double dx = std::max({l + rx - px, px - (r - rx), 0.0});
    const double dy = std::max({t + ry - py, py - (b - ry), 0.0});
    return (dx / rx) * (dx / rx) + (dy / ry) * (dy / ry) <= 1.0;
}

}  // namespace

int maskForKind(int maskKind) {
    if (maskKind == 2) return kMaskRounded;
    if (maskKind == 3) return kMaskHard;
    return kMaskOval;
}

int buildGradientMask(Surface& surface, int kind) {
    std::ptrdiff_t pitch = 0;
    std::uint16_t* pixels = surface.lock(&pitch);
    if (!pixels) return kSurfaceBusy;
    const int w = surface.width(), h = surface.height();
    const double sx = w / 800.0, sy = h / 800.0;
    const Steps steps = makeSteps();
    const std::uint16_t white = grey(255), black = grey(0);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(reinterpret_cast<std::uint8_t*>(pixels) + y * pitch);
        const double py = (y + 0.5) / sy;
        for (int x = 0; x < w; ++x) {
            const double px = (x + 0.5) / sx;
            if (kind == kMaskHard) {
                row[x] = insideRounded(px, py, 0, 0, 800, 800, 20, 20) ? black : white;
                continue;
            }
            // The shapes are nested, so the deepest inset holding the pixel is found by bisection.
            auto inside = [&](int d) {
                return kind == kMaskOval ? insideRounded(px, py, d, d, 800 - d, 800 - d, 800 - 2 * d, 800 - 2 * d)
                                         : insideRounded(px, py, d, d, 800 - d, 800 - d, 200, 200);
            };
            if (!inside(0)) {
                row[x] = white;
                continue;
            }
            int lo = 0, hi = steps.maxInset;
            while (lo < hi) {
                const int mid = (lo + hi + 1) / 2;
                if (inside(mid)) lo = mid; else hi = mid - 1;
            }
            row[x] = grey(steps.greyOfInset[lo]);
        }
    }
    surface.unlock();
    return kSurfaceOk;
}

}  // namespace kalimo
