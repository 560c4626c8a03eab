#pragma once
// Raw 16-bit 5-6-5 pixel operations on rectangles that the caller has already checked against the
// surfaces. Two versions of each: the fast one (picked once per call from the CPU's features) and a
// plain reference that the tests hold the fast one to, pixel for pixel.

#include <cstddef>
#include <cstdint>

namespace kalimo::pixelops {

// One operation's arguments. `src` and `dst` point at the top-left pixel of their rectangles;
// pitches are in bytes. For unscaled operations only dstWidth/dstHeight are used.
struct BlitInfo {
    const std::uint8_t* src = nullptr;
    std::ptrdiff_t srcPitch = 0;
    int srcWidth = 0;
    int srcHeight = 0;
    std::uint8_t* dst = nullptr;
    std::ptrdiff_t dstPitch = 0;
    int dstWidth = 0;
    int dstHeight = 0;
    std::uint16_t key = 0;     // source pixels equal to it are skipped by the keyed operations
    std::uint16_t value = 0;   // fill value
    int alpha = 255;           // 0..255, blend only
};

// Nearest-neighbour rotation: destination pixel (i, j) of the outW × outH box samples
// sx = cs·(x0+i) + sn·(y0+j) + 0.0001, sy = cs·(y0+j) − sn·(x0+i) + 0.0001 (evaluated in exactly that
// order, in double) and takes source pixel (int sx, int sy) when 0 ≤ sx < srcWidth and
// 0 ≤ sy < srcHeight; other pixels are left alone.
struct RotateInfo {
    const std::uint8_t* src = nullptr;
    std::ptrdiff_t srcPitch = 0;
    int srcWidth = 0;
    int srcHeight = 0;
    std::uint8_t* dst = nullptr;
    std::ptrdiff_t dstPitch = 0;
    int outWidth = 0;
    int outHeight = 0;
    int x0 = 0;
    int y0 = 0;
    double sn = 0;
    double cs = 1;
};

// Source column (or row) of destination column i when `srcLen` pixels are scaled to `dstLen`:
// nearest neighbour, sampled at the pixel centre.
inline int nearestIndex(int i, int srcLen, int dstLen) {
    return int((std::int64_t(2 * i + 1) * srcLen) / (std::int64_t(2) * dstLen));
}

// Per colour field: (s*a + d*(255-a) + 127) / 255, so that alpha 0 keeps dst and 255 gives src.
inline std::uint16_t blendPixel(std::uint16_t s, std::uint16_t d, int a) {
    const int ia = 255 - a;
    const int r = ((s >> 11) * a + (d >> 11) * ia + 127) / 255;
    const int g = (((s >> 5) & 63) * a + ((d >> 5) & 63) * ia + 127) / 255;
    const int b = ((s & 31) * a + (d & 31) * ia + 127) / 255;
    return std::uint16_t((r << 11) | (g << 5) | b);
}

// The source and destination rectangles of copy/copyKeyed/blend must not overlap in memory
// (the surface layer copies through a temporary when they do). stretch* never reads outside the
// source rectangle.
void copy(const BlitInfo& b);         // dst := src
void copyKeyed(const BlitInfo& b);    // dst := src where src != key
void stretch(const BlitInfo& b);      // nearest-neighbour scale src (srcW×srcH) onto dst (dstW×dstH)
void stretchKeyed(const BlitInfo& b); // the same, skipping key pixels
void blend(const BlitInfo& b);        // dst := blendPixel(src, dst, alpha)
void fill(const BlitInfo& b);         // dst := value
void rotate(const RotateInfo& r);
// 5-6-5 to 32-bit 0xFFRRGGBB (a window's XRGB format), each field widened by repeating its top
// bits (as QImage converts): dstPitch is in bytes of 4-byte pixels; src and dst do not overlap.
void toXrgb32(const BlitInfo& b);
// Nearest-neighbour scale of 32-bit pixels, srcWidth×srcHeight onto dstWidth×dstHeight, sampled as
// nearestIndex does; pitches are in bytes. Puts a converted frame onto a screen of another size.
void stretch32(const BlitInfo& b);
// 5-6-5 srcWidth×srcHeight scaled onto 32-bit dstWidth×dstHeight: the same pixels as toXrgb32 and
// then stretch32, without a whole widened frame in between (each source row is widened once).
void stretchToXrgb32(const BlitInfo& b);
// stretchToXrgb32 of the whole frame onto fullWidth×fullHeight, written only in the part of
// dstWidth×dstHeight at (left, top), to which b.dst points: a window repaints what changed.
void stretchToXrgb32Part(const BlitInfo& b, int left, int top, int fullWidth, int fullHeight);

// The pixels of a row from the first to the last that differ between two pictures; empty when none.
struct RowSpan {
    int first = 0;
    int end = 0;  // one past the last
    bool empty() const { return end <= first; }
};
// dst := src like copy, writing of each row only its part from the first to the last pixel that
// differs, which spans[y] then tells (dstHeight entries). A frame that differs a little from the
// last one costs a compare instead of a copy, and what changed is known.
void copyChanged(const BlitInfo& b, RowSpan* spans);

// Vector level the fast versions use: the CPU's best, unless lowered (tests run every level).
// The blend and the keyed copy have AVX-512 forms (the keyed copy for its masked store, which writes
// only the pixels to keep without reading the destination).
enum SimdLevel { kSimdPlain = 0, kSimdSse2 = 1, kSimdAvx2 = 2, kSimdAvx512 = 3, kSimdBest = kSimdAvx512 };
int simdLevel();
void limitSimdLevel(int level);

namespace reference {
void copy(const BlitInfo& b);
void copyKeyed(const BlitInfo& b);
void stretch(const BlitInfo& b);
void stretchKeyed(const BlitInfo& b);
void blend(const BlitInfo& b);
void fill(const BlitInfo& b);
void rotate(const RotateInfo& r);
void toXrgb32(const BlitInfo& b);
void stretch32(const BlitInfo& b);
void stretchToXrgb32(const BlitInfo& b);
void stretchToXrgb32Part(const BlitInfo& b, int left, int top, int fullWidth, int fullHeight);
void copyChanged(const BlitInfo& b, RowSpan* spans);
}  // namespace reference

}  // namespace kalimo::pixelops
