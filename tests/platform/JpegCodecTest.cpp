#include "platform/JpegCodec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace kalimo::jpeg {
namespace {

std::vector<std::uint8_t> gradient(int w, int h) {
    std::vector<std::uint8_t> rgb(std::size_t(w) * std::size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgb[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3];
            p[0] = std::uint8_t(x * 255 / w);
            p[1] = std::uint8_t(y * 255 / h);
            p[2] = 60;
        }
    return rgb;
}

int maxDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    int worst = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

TEST(JpegCodec, RoundTripKeepsSizeAndColours) {
    const auto rgb = gradient(97, 53);
    std::vector<std::uint8_t> jpg;
    ASSERT_TRUE(encode(rgb.data(), 97, 53, 97 * 3, PixelOrder::Rgb, 90, jpg));
    DecodedImage img;
    std::string error;
    ASSERT_TRUE(decode(jpg.data(), jpg.size(), img, &error)) << error;
    EXPECT_EQ(img.width, 97);
    EXPECT_EQ(img.height, 53);
    EXPECT_EQ(img.keptWidth, 97);
    EXPECT_EQ(img.keptHeight, 53);
    EXPECT_LT(maxDifference(img.rgb, rgb), 16);
    int w = 0, h = 0;
    EXPECT_TRUE(readSize(jpg.data(), jpg.size(), w, h));
    EXPECT_EQ(w, 97);
    EXPECT_EQ(h, 53);
}

TEST(JpegCodec, BottomUpBgrInputEncodesTheSamePicture) {
    const int w = 40, h = 30;
    const auto rgb = gradient(w, h);
    const std::ptrdiff_t stride = (w * 3 + 3) & ~3;
    std::vector<std::uint8_t> bgr(std::size_t(stride) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                bgr[std::size_t((h - 1 - y) * stride + x * 3 + c)] = rgb[std::size_t((y * w + x) * 3 + (2 - c))];
    std::vector<std::uint8_t> a, b;
    ASSERT_TRUE(encode(rgb.data(), w, h, w * 3, PixelOrder::Rgb, 90, a));
    ASSERT_TRUE(encode(bgr.data() + (h - 1) * stride, w, h, -stride, PixelOrder::Bgr, 90, b));
    EXPECT_EQ(a, b);
}

TEST(JpegCodec, KeepsOnlyTheAskedCorner) {
    const auto rgb = gradient(64, 64);
    std::vector<std::uint8_t> jpg;
    ASSERT_TRUE(encode(rgb.data(), 64, 64, 64 * 3, PixelOrder::Rgb, 95, jpg));
    DecodedImage full, part;
    ASSERT_TRUE(decode(jpg.data(), jpg.size(), full));
    DecodeOptions opts;
    opts.maxWidth = 20;
    opts.maxHeight = 10;
    ASSERT_TRUE(decode(jpg.data(), jpg.size(), part, nullptr, opts));
    EXPECT_EQ(part.width, 64);
    EXPECT_EQ(part.keptWidth, 20);
    EXPECT_EQ(part.keptHeight, 10);
    ASSERT_EQ(part.rgb.size(), 20u * 10 * 3);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 60; ++x) ASSERT_EQ(part.rgb[std::size_t(y * 60 + x)], full.rgb[std::size_t(y * 192 + x)]);
}

TEST(JpegCodec, DamagedAndHostileDataIsRefused) {
    std::vector<std::uint8_t> noise(128 * 128 * 3);
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = std::uint8_t((i * 2654435761u) >> 13);
    std::vector<std::uint8_t> jpg;
    ASSERT_TRUE(encode(noise.data(), 128, 128, 128 * 3, PixelOrder::Rgb, 90, jpg));

    std::vector<std::vector<std::uint8_t>> bad;
    for (std::size_t cut : {std::size_t(2), std::size_t(30), jpg.size() / 2, jpg.size() - 40})
        bad.emplace_back(jpg.begin(), jpg.begin() + std::ptrdiff_t(cut));
    auto flipped = jpg;
    for (std::size_t i = jpg.size() / 4; i < jpg.size() - 2; i += 5) flipped[i] ^= 0x5A;
    bad.push_back(flipped);
    bad.push_back({});
    bad.push_back({0x00, 0x01, 0x02, 0x03});
    // A header claiming 60000 x 60000: refused before the pixels are allocated.
    auto huge = jpg;
    for (std::size_t i = 2; i + 9 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = 0xEA;
            huge[i + 6] = 0x60;
            huge[i + 7] = 0xEA;
            huge[i + 8] = 0x60;
            break;
        }
    bad.push_back(huge);
    for (const auto& b : bad) {
        DecodedImage img;
        std::string error;
        EXPECT_FALSE(decode(b.data(), b.size(), img, &error)) << b.size();
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(img.rgb.empty());
    }
    int w = 0, h = 0;
    EXPECT_FALSE(readSize(huge.data(), huge.size(), w, h));
}

TEST(JpegCodec, EncodeRefusesNothing) {
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(encode(nullptr, 10, 10, 30, PixelOrder::Rgb, 90, out));
    const std::uint8_t px[3] = {1, 2, 3};
    EXPECT_FALSE(encode(px, 0, 1, 3, PixelOrder::Rgb, 90, out));
    EXPECT_TRUE(encode(px, 1, 1, 3, PixelOrder::Rgb, 90, out));
}

// The streamed decode hands over exactly the rows of the whole decode, in order, and tells a cut-off
// file from a whole one.
TEST(JpegCodec, StreamedRowsMatchTheWholeDecode) {
    const auto rgb = gradient(45, 37);
    std::vector<std::uint8_t> jpg;
    ASSERT_TRUE(encode(rgb.data(), 45, 37, 45 * 3, PixelOrder::Rgb, 85, jpg));
    DecodedImage whole;
    ASSERT_TRUE(decode(jpg.data(), jpg.size(), whole));
    struct Collect : RowSink {
        int width = 0, height = 0, expectedRow = 0;
        bool inOrder = true;
        std::vector<std::uint8_t> rgb;
        bool begin(int w, int h) override {
            width = w;
            height = h;
            return true;
        }
        void row(int y, const std::uint8_t* p) override {
            inOrder = inOrder && y == expectedRow++;
            rgb.insert(rgb.end(), p, p + width * 3);
        }
    } sink;
    std::string error;
    ASSERT_TRUE(decodeRows(jpg.data(), jpg.size(), sink, &error)) << error;
    EXPECT_EQ(sink.width, 45);
    EXPECT_EQ(sink.height, 37);
    EXPECT_TRUE(sink.inOrder);
    EXPECT_EQ(sink.rgb, whole.rgb);

    Collect cut;
    EXPECT_FALSE(decodeRows(jpg.data(), jpg.size() * 2 / 3, cut, &error));
    struct Refuse : Collect {
        bool begin(int, int) override { return false; }
    } refuse;
    EXPECT_FALSE(decodeRows(jpg.data(), jpg.size(), refuse, &error));
    EXPECT_EQ(error, "stopped");
    EXPECT_TRUE(refuse.rgb.empty());
}

}  // namespace
}  // namespace kalimo::jpeg
