#include "platform/JpegSize.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace kalimo::platform {
namespace {

std::vector<unsigned char> greyJpeg(int width, int height) {
    jpeg_compress_struct c;
    jpeg_error_mgr errors;
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = 1;
    c.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(std::size_t(width), 200);
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<unsigned char> out(buffer, buffer + size);
    std::free(buffer);
    jpeg_destroy_compress(&c);
    return out;
}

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
