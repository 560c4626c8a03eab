#include "tools/PhotoResample.h"

#include <algorithm>
#include <cstring>

namespace kalimo {

ResampleAxis resampleAxis(int from, int to) {
    ResampleAxis axis;
    if (from <= 0 || to <= 0) return axis;
    axis.first.resize(std::size_t(to));
    axis.second.resize(std::size_t(to));
    axis.weight.resize(std::size_t(to));
    for (int x = 0; x + 1 < to; ++x) {
        // The small addend keeps exact source positions from falling just below a whole pixel.
        const double s = double(x) * double(from - 1) / double(to - 1) + 0.00001;
        const int j = int(s);
        const int f = int(100.0 * s) - 100 * j;
        axis.first[std::size_t(x)] = j;
        axis.second[std::size_t(x)] = std::min(j + 1, from - 1);  // a one-pixel source has no neighbour
        axis.weight[std::size_t(x)] = std::uint8_t(std::clamp(f, 0, 100));
    }
    axis.first.back() = from - 1;
    axis.second.back() = from - 1;
    axis.weight.back() = 0;
    return axis;
}

void resampleRow(const std::uint8_t* src, const ResampleAxis& axis, std::uint8_t* dst) {
    const std::size_t n = axis.first.size();
    for (std::size_t x = 0; x < n; ++x) {
        const std::uint8_t* a = src + std::size_t(axis.first[x]) * 3;
        const std::uint8_t* b = src + std::size_t(axis.second[x]) * 3;
        const unsigned f = axis.weight[x], g = 100 - f;
        dst[0] = std::uint8_t((a[0] * g + b[0] * f) / 100);
        dst[1] = std::uint8_t((a[1] * g + b[1] * f) / 100);
        dst[2] = std::uint8_t((a[2] * g + b[2] * f) / 100);
        dst += 3;
    }
}

namespace {

void blendRows(const std::uint8_t* a, const std::uint8_t* b, unsigned f, std::size_t bytes, std::uint8_t* dst) {
    const unsigned g = 100 - f;
    if (f == 0) {
        std::memcpy(dst, a, bytes);
        return;
    }
    for (std::size_t i = 0; i < bytes; ++i) dst[i] = std::uint8_t((a[i] * g + b[i] * f) / 100);
}

}  // namespace

StreamingResampler::StreamingResampler(int srcWidth, int srcHeight, int dstWidth, int dstHeight)
    : srcWidth_(srcWidth), srcHeight_(srcHeight), columns_(resampleAxis(srcWidth, dstWidth)),
      rows_(resampleAxis(srcHeight, dstHeight)), result_(dstWidth, dstHeight) {
    ring_[0].resize(std::size_t(dstWidth) * 3);
    ring_[1].resize(std::size_t(dstWidth) * 3);
}

void StreamingResampler::addRow(int y, const std::uint8_t* rgb) {
    if (y < 0 || y >= srcHeight_ || complete()) return;
    std::uint8_t* mine = ring_[y & 1].data();
    // Rows no destination row needs are skipped without the horizontal pass.
    if (y < rows_.first[std::size_t(nextOut_)]) return;
    resampleRow(rgb, columns_, mine);
    const std::size_t bytes = std::size_t(result_.width) * 3;
    // Every destination row whose two source rows have now arrived.
    while (nextOut_ < result_.height && rows_.second[std::size_t(nextOut_)] == y) {
        const int j = rows_.first[std::size_t(nextOut_)];
        const std::uint8_t* a = ring_[j & 1].data();
        blendRows(a, mine, rows_.weight[std::size_t(nextOut_)], bytes, result_.row(nextOut_));
        ++nextOut_;
    }
}

RgbImage resample(const RgbImage& src, int width, int height) {
    if (src.width <= 0 || src.height <= 0 || width <= 0 || height <= 0) return {};
    StreamingResampler r(src.width, src.height, width, height);
    for (int y = 0; y < src.height; ++y) r.addRow(y, src.row(y));
    return std::move(r.result());
}

}  // namespace kalimo
