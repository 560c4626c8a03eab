#include "tools/PhotoResample.h"

#include <gtest/gtest.h>

#include <vector>

namespace kalimo {
namespace {

RgbImage grey(const std::vector<int>& values, bool asColumn) {
    const int n = int(values.size());
    RgbImage img(asColumn ? 1 : n, asColumn ? n : 1);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c) img.rgb[std::size_t(i) * 3 + std::size_t(c)] = std::uint8_t(values[std::size_t(i)]);
    return img;
}

std::vector<int> firstChannel(const RgbImage& img) {
    std::vector<int> out;
    for (std::size_t i = 0; i < img.rgb.size(); i += 3) out.push_back(img.rgb[i]);
    return out;
}

struct ResampleCase {
    std::vector<int> source;
    int to;
    std::vector<int> expected;
};

// Whole-percent weights, truncated blends, the last pixel taken exactly: the values converted
// photos have always had, in both passes.
TEST(PhotoResample, ExactValuesOnBothAxes) {
    const std::vector<ResampleCase> cases = {
        {{0, 100, 200, 100, 0}, 3, {0, 200, 0}},
        {{0, 100, 200, 100, 0}, 4, {0, 133, 134, 0}},
        {{0, 100, 200, 100, 0}, 7, {0, 66, 133, 200, 134, 67, 0}},
        {{0, 100, 200, 100, 0}, 5, {0, 100, 200, 100, 0}},
        {{10, 250}, 1, {250}},               // one pixel: the last source pixel
        {{77}, 3, {77, 77, 77}},             // one source pixel spreads without reading past it
        {{0, 255}, 4, {0, 84, 168, 255}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(firstChannel(resample(grey(c.source, false), c.to, 1)), c.expected) << "row to " << c.to;
        EXPECT_EQ(firstChannel(resample(grey(c.source, true), 1, c.to)), c.expected) << "column to " << c.to;
    }
}

TEST(PhotoResample, StreamingSkipsRowsNoOutputNeedsAndFinishesOnTheLastRow) {
    RgbImage src(3, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 3; ++x) src.row(y)[x * 3] = std::uint8_t(y * 20 + x);
    StreamingResampler r(3, 9, 3, 3);
    for (int y = 0; y < 8; ++y) r.addRow(y, src.row(y));
    EXPECT_FALSE(r.complete());
    r.addRow(8, src.row(8));
    ASSERT_TRUE(r.complete());
    // Rows 0, 4 and 8 exactly (4 = 1 · 8 / 2).
    EXPECT_EQ(r.result().row(0)[0], 0);
    EXPECT_EQ(r.result().row(1)[3], 81);
    EXPECT_EQ(r.result().row(2)[6], 162);
}

}  // namespace
}  // namespace kalimo
