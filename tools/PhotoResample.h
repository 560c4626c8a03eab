#pragma once
// The photo resampler of the image converter and the album photo processing: two separable
// linear passes with weights in whole percent, the first and last pixels mapped exactly and every
// blend truncated. Users' converted photos depend on these exact values, so it is kept as it is
// rather than replaced by a "better" filter.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kalimo {

// A 24-bit picture, 3 bytes per pixel (R G B), rows top first, no padding.
struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    RgbImage() = default;
    RgbImage(int w, int h) : width(w), height(h), rgb(std::size_t(w) * std::size_t(h) * 3, 0) {}
    std::uint8_t* row(int y) { return rgb.data() + std::size_t(y) * std::size_t(width) * 3; }
    const std::uint8_t* row(int y) const { return rgb.data() + std::size_t(y) * std::size_t(width) * 3; }
};

// Where each destination pixel of one axis takes its value: source[first] · (100 − weight) +
// source[second] · weight, over 100. The last destination takes the last source exactly.
struct ResampleAxis {
    std::vector<int> first;
    std::vector<int> second;
    std::vector<std::uint8_t> weight;  // 0 … 100
};
ResampleAxis resampleAxis(int from, int to);

// One row of `axis.first.size()` pixels from a source row.
void resampleRow(const std::uint8_t* src, const ResampleAxis& axis, std::uint8_t* dst);

// Fed with the source rows in order (as a decoder streams them), it keeps only two rows of the
// horizontal pass and builds the dstWidth × dstHeight result row by row.
class StreamingResampler {
public:
    StreamingResampler(int srcWidth, int srcHeight, int dstWidth, int dstHeight);
    // Row y of the source (0, 1, … in order), srcWidth pixels.
    void addRow(int y, const std::uint8_t* rgb);
    bool complete() const { return nextOut_ == result_.height; }
    RgbImage& result() { return result_; }

private:
    int srcWidth_, srcHeight_;
    ResampleAxis columns_, rows_;
    std::vector<std::uint8_t> ring_[2];  // horizontal pass of source rows y (y % 2)
    RgbImage result_;
    int nextOut_ = 0;
};

// Both passes over a whole picture (captions, tests).
RgbImage resample(const RgbImage& src, int width, int height);

}  // namespace kalimo
