#pragma once
// 5-6-5 frames to planar YUV 4:2:0 (BT.601, limited range: what H.264 players assume for video of
// this size). libswscale has no fast path for 5-6-5 input and spends about 10 ms on one 1366×768
// frame; this spends about one, which decides whether an export runs faster than real time.

#include <cstddef>
#include <cstdint>

namespace kalimo::platform {

// Converts width × height pixels (rows `pitchBytes` apart) into the three planes. Each chroma
// sample is the average of its 2×2 block; an odd last column or row counts its pixels twice.
void rgb565ToYuv420(const std::uint16_t* pixels, int width, int height, std::ptrdiff_t pitchBytes,
                    std::uint8_t* y, int yStride, std::uint8_t* u, int uStride, std::uint8_t* v, int vStride);

}  // namespace kalimo::platform
