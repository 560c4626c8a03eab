// Rotation of a picture into another surface, nearest neighbour, with the exact arithmetic the
// scenes were authored against (pi taken as 3.1415926, sampling offsets of 0.0001 and 0.5).

#include "player/PixelOps.h"
#include "player/Surface.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kalimo {

namespace pixelops {

namespace {

struct RowSampler {
    const RotateInfo& r;
    double b;  // sn·(y0+j)
    double c;  // cs·(y0+j)
    // The same expressions, in the same order, as the reference loop.
    double sx(int i) const { return r.cs * (r.x0 + i) + b + 0.0001; }
    double sy(int i) const { return c - r.sn * (r.x0 + i) + 0.0001; }
    bool inside(int i) const {
        const double x = sx(i), y = sy(i);
        return x >= 0 && x < r.srcWidth && y >= 0 && y < r.srcHeight;
    }
};

// Limits a real interval of t with 0 <= a·t + b0 < lim; false when no t can qualify.
bool clampLinear(double a, double b0, double lim, double& lo, double& hi) {
    if (std::fabs(a) < 1e-9) return b0 >= -1e-6 && b0 < lim + 1e-6;
    double t1 = -b0 / a, t2 = (lim - b0) / a;
    if (a < 0) std::swap(t1, t2);
    lo = std::max(lo, t1);
    hi = std::min(hi, t2);
    return true;
}

void copyRunPlain(const RowSampler& s, std::uint16_t* drow, int first, int last) {
    const RotateInfo& r = s.r;
    for (int i = first; i <= last; ++i)
        drow[i] = reinterpret_cast<const std::uint16_t*>(r.src + std::ptrdiff_t(s.sy(i)) * r.srcPitch)[int(s.sx(i))];
}

#if defined(__x86_64__) && defined(__SSE2__)
// Four samples at a time with the same double operations in the same order (no fused
// multiply-add), so the picked pixels are exactly those of the plain loop.
__attribute__((target("avx2"))) void copyRunAvx2(const RowSampler& s, std::uint16_t* drow, int first, int last) {
    const RotateInfo& r = s.r;
    const __m256d cs = _mm256_set1_pd(r.cs), sn = _mm256_set1_pd(r.sn);
    const __m256d b = _mm256_set1_pd(s.b), c = _mm256_set1_pd(s.c), eps = _mm256_set1_pd(0.0001);
    const __m128i pitch = _mm_set1_epi32(int(r.srcPitch / 2)), four = _mm_set1_epi32(4);
    const auto* src = reinterpret_cast<const std::uint16_t*>(r.src);
    __m128i xi = _mm_add_epi32(_mm_set1_epi32(r.x0 + first), _mm_setr_epi32(0, 1, 2, 3));
    int i = first;
    for (; i + 3 <= last; i += 4) {
        const __m256d x = _mm256_cvtepi32_pd(xi);
        const __m256d sx = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(cs, x), b), eps);
        const __m256d sy = _mm256_add_pd(_mm256_sub_pd(c, _mm256_mul_pd(sn, x)), eps);
        const __m128i off = _mm_add_epi32(_mm_mullo_epi32(_mm256_cvttpd_epi32(sy), pitch), _mm256_cvttpd_epi32(sx));
        drow[i] = src[_mm_cvtsi128_si32(off)];
        drow[i + 1] = src[_mm_extract_epi32(off, 1)];
        drow[i + 2] = src[_mm_extract_epi32(off, 2)];
        drow[i + 3] = src[_mm_extract_epi32(off, 3)];
        xi = _mm_add_epi32(xi, four);
    }
    copyRunPlain(s, drow, i, last);
}
#endif

}  // namespace

// sx and sy change monotonically along a row (a product with a fixed factor and sums with fixed
// terms keep their order when rounded), so the sampled pixels of a row form one run. The run's
// ends are found with the exact test by bisection from a point inside it; the run itself is
// copied without tests. Rows where no inside point is found take the pixel-by-pixel way.
void rotate(const RotateInfo& r) {
    if (r.outWidth <= 0 || r.outHeight <= 0 || r.srcWidth <= 0 || r.srcHeight <= 0) return;
    void (*run)(const RowSampler&, std::uint16_t*, int, int) = copyRunPlain;
#if defined(__x86_64__) && defined(__SSE2__)
    if (simdLevel() >= kSimdAvx2 && r.srcPitch % 2 == 0) run = copyRunAvx2;
#endif
    for (int j = 0; j < r.outHeight; ++j) {
        auto* drow = reinterpret_cast<std::uint16_t*>(r.dst + j * r.dstPitch);
        const RowSampler s{r, r.sn * (r.y0 + j), r.cs * (r.y0 + j)};
        double lo = r.x0, hi = double(r.x0) + r.outWidth;
        int mid = -1;
        if (clampLinear(r.cs, s.b + 0.0001, r.srcWidth, lo, hi) &&
            clampLinear(-r.sn, s.c + 0.0001, r.srcHeight, lo, hi) && lo <= hi) {
            mid = std::clamp(int(std::floor((lo + hi) / 2)) - r.x0, 0, r.outWidth - 1);
            if (!s.inside(mid)) mid = -1;
        }
        if (mid < 0) {
            for (int i = 0; i < r.outWidth; ++i)
                if (s.inside(i))
                    drow[i] = reinterpret_cast<const std::uint16_t*>(r.src + std::ptrdiff_t(s.sy(i)) * r.srcPitch)[int(s.sx(i))];
            continue;
        }
        int a = 0, b = mid;
        while (a < b) {
            const int m = (a + b) / 2;
            if (s.inside(m)) b = m;
            else a = m + 1;
        }
        const int first = a;
        a = mid;
        b = r.outWidth - 1;
        while (a < b) {
            const int m = (a + b + 1) / 2;
            if (s.inside(m)) a = m;
            else b = m - 1;
        }
        run(s, drow, first, a);
    }
}

}  // namespace pixelops

RotateResult rotateInto(Surface* src, int w, int h, double degrees, Surface* dst) {
    RotateResult res;
    if (w < 0 || h < 0 || w > 65535 || h > 65535) {  // keeps the output size within int
        res.status = kInvalidArgument;
        return res;
    }
    const double theta = degrees * 0.017453292222;
    const double sn = std::sin(theta), cs = std::cos(theta);
    const double xs[3] = {w * cs, -h * sn, w * cs - h * sn};
    const double ys[3] = {w * sn, h * cs, w * sn + h * cs};
    double minX = 0, maxX = 0, minY = 0, maxY = 0;  // corner (0,0) maps to the origin
    for (int k = 0; k < 3; ++k) {
        minX = std::min(minX, xs[k]);
        maxX = std::max(maxX, xs[k]);
        minY = std::min(minY, ys[k]);
        maxY = std::max(maxY, ys[k]);
    }
    res.outWidth = int(maxX - minX + 0.5);
    res.outHeight = int(maxY - minY + 0.5);
    const int x0 = int(minX - 0.5), y0 = int(minY - 0.5);

    if (!src || !dst || src == dst) {
        res.status = kInvalidArgument;
        return res;
    }
    if (!src->hasPixels() || !dst->hasPixels()) {
        res.status = kNullPointer;
        return res;
    }
    std::ptrdiff_t srcPitch = 0, dstPitch = 0;
    std::uint16_t* const sp = src->lock(&srcPitch);
    if (!sp) {
        res.status = kSurfaceBusy;
        return res;
    }
    std::uint16_t* const dp = dst->lock(&dstPitch);
    if (!dp) {
        src->unlock();
        res.status = kSurfaceBusy;
        return res;
    }
    if (dstPitch / dst->width() == 2) {
        // Reads stay inside the source picture and writes inside dst, whatever w and h claim.
        pixelops::RotateInfo r;
        r.src = reinterpret_cast<const std::uint8_t*>(sp);
        r.srcPitch = srcPitch;
        r.srcWidth = std::min(w, src->width());
        r.srcHeight = std::min(h, src->height());
        r.dst = reinterpret_cast<std::uint8_t*>(dp);
        r.dstPitch = dstPitch;
        r.outWidth = std::min(res.outWidth, dst->width());
        r.outHeight = std::min(res.outHeight, dst->height());
        r.x0 = x0;
        r.y0 = y0;
        r.sn = sn;
        r.cs = cs;
        pixelops::rotate(r);
    }
    dst->unlock();
    src->unlock();
    return res;
}

}  // namespace kalimo
