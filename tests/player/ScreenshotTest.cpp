#include "player/Screenshot.h"

#include "platform/JpegCodec.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <set>

namespace kalimo {
namespace {

TEST(Screenshot, RowsAreBottomUpBgrPaddedToFour) {
    EXPECT_EQ(bgrRowBytes(1366), 4100u);  // 4098 bytes of pixels, two of padding
    EXPECT_EQ(bgrRowBytes(1024), 3072u);
    EXPECT_EQ(bgrRowBytes(1), 4u);

    const int w = 1366, h = 3;
    auto s = Surface::create(w, h, SurfaceMemory::System, 2 * w + 8);
    s->clearRaw(0);
    s->setPixel(0, 0, 0xFFFF);                              // top-left white
    s->setPixel(w - 1, 0, std::uint16_t(0x1F));             // top-right pure blue
    s->setPixel(5, 2, std::uint16_t((0x15 << 11) | (0x2A << 5) | 0x0B));
    std::vector<std::uint8_t> out(7, 0xEE);
    convertToBottomUpBgr(s->row(0), s->pitch(), w, h, out);
    ASSERT_EQ(out.size(), 4100u * 3);
    // The picture's top row is the last row of the buffer.
    const std::uint8_t* top = out.data() + 2 * 4100;
    EXPECT_EQ(top[0], 0xF8);
    EXPECT_EQ(top[1], 0xFC);
    EXPECT_EQ(top[2], 0xF8);
    EXPECT_EQ(top[(w - 1) * 3 + 0], 0xF8);
    EXPECT_EQ(top[(w - 1) * 3 + 1], 0);
    EXPECT_EQ(top[(w - 1) * 3 + 2], 0);
    EXPECT_EQ(top[4098], 0);
    EXPECT_EQ(top[4099], 0);
    const std::uint8_t* bottom = out.data();
    EXPECT_EQ(bottom[5 * 3 + 0], 0x0B << 3);
    EXPECT_EQ(bottom[5 * 3 + 1], 0x2A << 2);
    EXPECT_EQ(bottom[5 * 3 + 2], 0x15 << 3);
}

TEST(Screenshot, WritesOneJpegPerShotNamedAfterTheTime) {
    test::TempDir dir;
    const auto folder = screenshotFolder(dir.path());
    EXPECT_EQ(folder, dir.path() / "Data" / "截图");
    auto frame = Surface::create(1366, 768);
    frame->clear({0, 128, 255});
    auto scratch = Surface::create(1366, 768);

    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 1;
    t.tm_mday = 29;
    t.tm_hour = 13;
    t.tm_min = 5;
    t.tm_sec = 9;
    t.tm_isdst = -1;
    const std::time_t when = std::mktime(&t);
    std::filesystem::path first, second;
    ASSERT_EQ(saveScreenshot(frame.get(), scratch.get(), folder, &first, when), kSurfaceOk);
    ASSERT_EQ(saveScreenshot(frame.get(), scratch.get(), folder, &second, when), kSurfaceOk);
    EXPECT_EQ(first.filename(), "20240229_130509.jpg");
    EXPECT_EQ(second.filename(), "20240229_130509_1.jpg");  // the same second keeps the first shot

    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"20240229_130509.jpg", "20240229_130509_1.jpg"}));

    const auto bytes = test::readBytes(first);
    jpeg::DecodedImage img;
    ASSERT_TRUE(jpeg::decode(bytes.data(), bytes.size(), img));
    EXPECT_EQ(img.width, 1366);
    EXPECT_EQ(img.height, 768);
    // Colour survives (0,128,255 is exactly representable in 5-6-5).
    EXPECT_NEAR(img.rgb[0], 0, 6);
    EXPECT_NEAR(img.rgb[1], 128, 6);
    EXPECT_NEAR(img.rgb[2], 248, 6);
}

TEST(Screenshot, MissingSurfacesOrTooSmallScratchFail) {
    test::TempDir dir;
    auto frame = Surface::create(100, 50);
    auto small = Surface::create(99, 50);
    EXPECT_EQ(saveScreenshot(nullptr, small.get(), dir.path()), kInvalidArgument);
    EXPECT_EQ(saveScreenshot(frame.get(), nullptr, dir.path()), kInvalidArgument);
    EXPECT_EQ(saveScreenshot(frame.get(), small.get(), dir.path()), kInvalidArgument);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace kalimo
