// Photo icons: the icon file's bytes and its rounded-corner mask.
#include "ThemeFixture.h"

#include "themes/PhotoIcon.h"

#include <gtest/gtest.h>

namespace kalimo::test {
namespace {

using namespace themes;

std::uint32_t u32(const Bytes& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

TEST(PhotoIcon, FileLayoutAndMaskRows) {
    RgbPicture photo;
    ASSERT_TRUE(decodePicture(solidJpeg(300, 240, 0, 0, 255), photo));
    ASSERT_TRUE(validIconSquare(photo, 10, 20, 220));
    const Bytes ico = writeIconFile(renderIcon(photo, 10, 20, 220));
    ASSERT_EQ(ico.size(), 67646u);
    const Bytes header = {0, 0, 1, 0, 1, 0, 128, 128, 0, 0, 1, 0, 32, 0};
    EXPECT_EQ(Bytes(ico.begin(), ico.begin() + 14), header);
    EXPECT_EQ(u32(ico, 14), 67624u);
    EXPECT_EQ(u32(ico, 18), 22u);
    EXPECT_EQ(u32(ico, 22), 40u);
    EXPECT_EQ(u32(ico, 26), 128u);
    EXPECT_EQ(u32(ico, 30), 256u);
    EXPECT_EQ(ico[34] | (ico[35] << 8), 1);
    EXPECT_EQ(ico[36] | (ico[37] << 8), 32);
    EXPECT_EQ(u32(ico, 38), 0u);
    EXPECT_EQ(u32(ico, 42), 67584u);
    // A middle pixel is the photo's blue, stored blue, green, red, alpha.
    const std::size_t middle = 62 + (64 * 128 + 64) * 4;
    EXPECT_GT(ico[middle], 240);
    EXPECT_LT(ico[middle + 2], 15);
    EXPECT_EQ(ico[middle + 3], 255);

    // Mask: 16 bytes a row; the outermost rows (first and last in the file) lose 15 pixels at
    // each end, the 15th row from an edge 1, the rows between none.
    const std::size_t mask = 62 + 65536;
    auto row = [&](int fileRow) { return Bytes(ico.begin() + mask + fileRow * 16, ico.begin() + mask + fileRow * 16 + 16); };
    const Bytes outer = {0xFF, 0xFE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0xFF};
    const Bytes fifteenth = {0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01};
    EXPECT_EQ(row(0), outer);
    EXPECT_EQ(row(127), outer);
    EXPECT_EQ(row(14), fifteenth);
    EXPECT_EQ(row(113), fifteenth);
    EXPECT_EQ(row(15), Bytes(16, 0));
    EXPECT_EQ(row(64), Bytes(16, 0));
    const int cuts[15] = {15, 13, 11, 10, 9, 7, 6, 5, 4, 4, 3, 2, 2, 1, 1};
    for (int r = 0; r < 15; ++r) {
        int set = 0;
        for (std::uint8_t b : row(r)) set += __builtin_popcount(b);
        EXPECT_EQ(set, 2 * cuts[r]) << r;
    }
    // Corner pixels are transparent in the colour data too.
    EXPECT_EQ(ico[62 + 3], 0);
    ASSERT_TRUE(readIconFile(ico));
    EXPECT_EQ((*readIconFile(ico))[(64 * 128 + 64) * 4 + 3], 255);
}

TEST(PhotoIcon, SelectionMustFitThePhoto) {
    RgbPicture photo;
    photo.width = 400;
    photo.height = 300;
    EXPECT_TRUE(validIconSquare(photo, 100, 100, 200));
    EXPECT_FALSE(validIconSquare(photo, 101, 101, 200));
    EXPECT_FALSE(validIconSquare(photo, 0, 0, 199));
    EXPECT_FALSE(validIconSquare(photo, -1, 0, 200));
    EXPECT_FALSE(readIconFile(Bytes(67646, 0)));
}

}  // namespace
}  // namespace kalimo::test
