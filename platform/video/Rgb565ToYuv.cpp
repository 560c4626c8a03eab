#include "platform/video/Rgb565ToYuv.h"

namespace kalimo::platform {
namespace {

inline int red(unsigned p) {
    const unsigned r = (p >> 11) & 31;
    return int((r << 3) | (r >> 2));
}
inline int green(unsigned p) {
    const unsigned g = (p >> 5) & 63;
    return int((g << 2) | (g >> 4));
}
inline int blue(unsigned p) {
    const unsigned b = p & 31;
    return int((b << 3) | (b >> 2));
}

// Written as plain loops over rows in 16- and 32-bit lanes, so that the compiler turns them into
// vector code (this file is built with -O3).
inline std::uint8_t luma(std::uint16_t p) {
    // 66·255 + 129·255 + 25·255 + 128 fits 16 bits, so eight pixels go in one vector.
    const std::uint16_t r = std::uint16_t(((p >> 8) & 0xF8) | (p >> 13));
    const std::uint16_t g = std::uint16_t(((p >> 3) & 0xFC) | ((p >> 9) & 3));
    const std::uint16_t b = std::uint16_t(((p << 3) & 0xF8) | ((p >> 2) & 7));
    const std::uint16_t sum = std::uint16_t(66 * r + 129 * g + 25 * b + 128);
    return std::uint8_t((sum >> 8) + 16);
}

inline void lumaRow(const std::uint16_t* src, int width, std::uint8_t* dst) {
    for (int x = 0; x < width; ++x) dst[x] = luma(src[x]);
}

inline std::uint8_t clampByte(int v) { return std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

// On x86-64 a second copy for AVX2 (twice the lanes) is chosen at load time where the processor has it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KALIMO_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KALIMO_VECTOR_CLONES
#endif

KALIMO_VECTOR_CLONES void rgb565ToYuv420(const std::uint16_t* pixels, int width, int height, std::ptrdiff_t pitchBytes,
                    std::uint8_t* y, int yStride, std::uint8_t* u, int uStride, std::uint8_t* v, int vStride) {
    if (!pixels || width <= 0 || height <= 0) return;
    const auto* base = reinterpret_cast<const std::uint8_t*>(pixels);
    for (int row = 0; row < height; row += 2) {
        const auto* top = reinterpret_cast<const std::uint16_t*>(base + std::ptrdiff_t(row) * pitchBytes);
        const bool pair = row + 1 < height;
        const auto* bottom = pair ? reinterpret_cast<const std::uint16_t*>(base + std::ptrdiff_t(row + 1) * pitchBytes) : top;
        std::uint8_t* y0 = y + std::ptrdiff_t(row) * yStride;
        std::uint8_t* y1 = y0 + yStride;
        lumaRow(top, width, y0);
        if (pair) lumaRow(bottom, width, y1);
        std::uint8_t* uRow = u + std::ptrdiff_t(row / 2) * uStride;
        std::uint8_t* vRow = v + std::ptrdiff_t(row / 2) * vStride;
        const int pairs = width / 2;
        for (int i = 0; i < pairs; ++i) {
            const unsigned a = top[2 * i], b = top[2 * i + 1], c = bottom[2 * i], d = bottom[2 * i + 1];
            const int r = red(a) + red(b) + red(c) + red(d);
            const int g = green(a) + green(b) + green(c) + green(d);
            const int bl = blue(a) + blue(b) + blue(c) + blue(d);
            uRow[i] = clampByte(((-38 * r - 74 * g + 112 * bl + 512) >> 10) + 128);
            vRow[i] = clampByte(((112 * r - 94 * g - 18 * bl + 512) >> 10) + 128);
        }
        for (int x = pairs * 2; x < width; x += 2) {  // an odd last column
            const unsigned a = top[x], b = top[x], c = bottom[x], d = bottom[x];
            const int r = red(a) + red(b) + red(c) + red(d);
            const int g = green(a) + green(b) + green(c) + green(d);
            const int bl = blue(a) + blue(b) + blue(c) + blue(d);
            uRow[x / 2] = clampByte(((-38 * r - 74 * g + 112 * bl + 512) >> 10) + 128);
            vRow[x / 2] = clampByte(((112 * r - 94 * g - 18 * bl + 512) >> 10) + 128);
        }
    }
}

}  // namespace kalimo::platform
