#include "platform/JpegSize.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <vector>

namespace kalimo::platform {
namespace {
using test::greyJpeg;

TEST(JpegSizeTest, ReadsTheSizeFromTheHeader) {
    auto jpeg = greyJpeg(576, 768);
    EXPECT_EQ(jpegSize(jpeg.data(), jpeg.size()), (ImageSize{576, 768}));
    test::TempDir dir;
    test::writeBytes(dir / "a.jpg", jpeg);
    EXPECT_EQ(jpegSize(dir / "a.jpg"), (ImageSize{576, 768}));
}

TEST(JpegSizeTest, DamagedInputGivesNothing) {
    auto jpeg = greyJpeg(64, 48);
    std::vector<std::vector<unsigned char>> bad = {
        {},
        {0xFF, 0xD8},
        std::vector<unsigned char>(jpeg.begin(), jpeg.begin() + 20),
        {'h', 'e', 'l', 'l', 'o'},
    };
    for (const auto& bytes : bad) EXPECT_FALSE(jpegSize(bytes.data(), bytes.size())) << bytes.size();

    test::TempDir dir;
    test::writeBytes(dir / "bad.jpg", bad[2]);
    EXPECT_FALSE(jpegSize(dir / "bad.jpg"));
    EXPECT_FALSE(jpegSize(dir / "missing.jpg"));
    EXPECT_FALSE(jpegSize(dir.path()));
    // A FIFO is never opened for reading: it would block.
    ASSERT_EQ(::mkfifo((dir / "fifo.jpg").c_str(), 0600), 0);
    EXPECT_FALSE(jpegSize(dir / "fifo.jpg"));
}

}  // namespace
}  // namespace kalimo::platform
