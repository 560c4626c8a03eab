// Plain one-pixel-at-a-time versions: slow on purpose, obviously right, the yardstick of the tests.

#include "player/PixelOps.h"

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

}  // namespace kalimo::pixelops::reference
