// Plain one-pixel-at-a-time versions: slow on purpose, obviously right, the yardstick of the tests.

#include "player/PixelOps.h"

#include <cstring>
#include <vector>

namespace kalimo::pixelops::reference {

namespace {
const std::uint16_t* srcRow(const BlitInfo& b, int y) {
    return reinterpret_cast<const std::uint16_t*>(b.src + y * b.srcPitch);
}
std::uint16_t* dstRow(const BlitInfo& b, int y) {
    return reinterpret_cast<std::uint16_t*>(b.dst + y * b.dstPitch);
}
}  // namespace

void copy(const BlitInfo& b) {
    for (int y = 0; y < b.dstHeight; ++y)
        for (int x = 0; x < b.dstWidth; ++x) dstRow(b, y)[x] = srcRow(b, y)[x];
}

void copyKeyed(const BlitInfo& b) {
    for (int y = 0; y < b.dstHeight; ++y)
        for (int x = 0; x < b.dstWidth; ++x)
            if (srcRow(b, y)[x] != b.key) dstRow(b, y)[x] = srcRow(b, y)[x];
}

void stretch(const BlitInfo& b) {
    for (int y = 0; y < b.dstHeight; ++y) {
        const std::uint16_t* s = srcRow(b, nearestIndex(y, b.srcHeight, b.dstHeight));
        for (int x = 0; x < b.dstWidth; ++x)
            dstRow(b, y)[x] = s[nearestIndex(x, b.srcWidth, b.dstWidth)];
    }
}

void stretchKeyed(const BlitInfo& b) {
    for (int y = 0; y < b.dstHeight; ++y) {
        const std::uint16_t* s = srcRow(b, nearestIndex(y, b.srcHeight, b.dstHeight));
        for (int x = 0; x < b.dstWidth; ++x) {
            const std::uint16_t p = s[nearestIndex(x, b.srcWidth, b.dstWidth)];
            if (p != b.key) dstRow(b, y)[x] = p;
        }
    }
}

void blend(const BlitInfo& b) {
    for (int y = 0; y < b.dstHeight; ++y)
        for (int x = 0; x < b.dstWidth; ++x)
            dstRow(b, y)[x] = blendPixel(srcRow(b, y)[x], dstRow(b, y)[x], b.alpha);
}

void fill(const BlitInfo& b) {
    for (int y = 0; y < b.dstHeight; ++y)
        for (int x = 0; x < b.dstWidth; ++x) dstRow(b, y)[x] = b.value;
}

void rotate(const RotateInfo& r) {
    for (int j = 0; j < r.outHeight; ++j) {
        auto* drow = reinterpret_cast<std::uint16_t*>(r.dst + j * r.dstPitch);
        for (int i = 0; i < r.outWidth; ++i) {
            const double sx = r.cs * (r.x0 + i) + r.sn * (r.y0 + j) + 0.0001;
            const double sy = r.cs * (r.y0 + j) - r.sn * (r.x0 + i) + 0.0001;
            if (sx >= 0 && sx < r.srcWidth && sy >= 0 && sy < r.srcHeight)
                drow[i] = reinterpret_cast<const std::uint16_t*>(r.src + std::ptrdiff_t(sy) * r.srcPitch)[int(sx)];
        }
    }
}

void toXrgb32(const BlitInfo& b) {
    for (int y = 0; y < b.dstHeight; ++y) {
        const auto* s = reinterpret_cast<const std::uint16_t*>(b.src + y * b.srcPitch);
        auto* d = reinterpret_cast<std::uint32_t*>(b.dst + y * b.dstPitch);
        for (int x = 0; x < b.dstWidth; ++x) {
            const std::uint32_t r = s[x] >> 11, g = (s[x] >> 5) & 63, bl = s[x] & 31;
            d[x] = 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((bl << 3) | (bl >> 2));
        }
    }
}

void stretch32(const BlitInfo& b) {
    for (int y = 0; y < b.dstHeight; ++y) {
        const auto* s = reinterpret_cast<const std::uint32_t*>(b.src + nearestIndex(y, b.srcHeight, b.dstHeight) *
                                                                             b.srcPitch);
        auto* d = reinterpret_cast<std::uint32_t*>(b.dst + y * b.dstPitch);
        for (int x = 0; x < b.dstWidth; ++x) d[x] = s[nearestIndex(x, b.srcWidth, b.dstWidth)];
    }
}

void stretchToXrgb32(const BlitInfo& b) {
    std::vector<std::uint32_t> wide(std::size_t(b.srcWidth) * std::size_t(b.srcHeight));
    BlitInfo w = b;
    w.dst = reinterpret_cast<std::uint8_t*>(wide.data());
    w.dstPitch = b.srcWidth * 4;
    w.dstWidth = b.srcWidth;
    w.dstHeight = b.srcHeight;
    reference::toXrgb32(w);
    BlitInfo s = b;
    s.src = w.dst;
    s.srcPitch = w.dstPitch;
    reference::stretch32(s);
}


void copyChanged(const BlitInfo& b, RowSpan* spans) {
    for (int y = 0; y < b.dstHeight; ++y) {
        const auto* s = reinterpret_cast<const std::uint16_t*>(b.src + y * b.srcPitch);
        auto* d = reinterpret_cast<std::uint16_t*>(b.dst + y * b.dstPitch);
        RowSpan span;
        for (int x = 0; x < b.dstWidth; ++x) {
            if (s[x] == d[x]) continue;
            if (span.first == span.end) span.first = x;
            span.end = x + 1;
        }
        for (int x = span.first; x < span.end; ++x) d[x] = s[x];
        spans[y] = span;
    }
}

void stretchToXrgb32Part(const BlitInfo& b, int left, int top, int fullWidth, int fullHeight) {
    std::vector<std::uint32_t> whole(std::size_t(fullWidth) * std::size_t(fullHeight));
    BlitInfo w = b;
    w.dst = reinterpret_cast<std::uint8_t*>(whole.data());
    w.dstPitch = fullWidth * 4;
    w.dstWidth = fullWidth;
    w.dstHeight = fullHeight;
    reference::stretchToXrgb32(w);
    for (int y = 0; y < b.dstHeight; ++y)
        std::memcpy(b.dst + y * b.dstPitch, whole.data() + std::size_t(top + y) * std::size_t(fullWidth) + left,
                    std::size_t(b.dstWidth) * 4);
}

}  // namespace kalimo::pixelops::reference
