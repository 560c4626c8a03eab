#include "player/Surface.h"

#include <gtest/gtest.h>

namespace kalimo {
namespace {

void pattern(Surface& s) {
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) s.setPixel(x, y, std::uint16_t(1 + y * 100 + x));
}

TEST(Rotate, ZeroDegreesIsAnExactCopy) {
    auto src = Surface::create(37, 21);
    pattern(*src);
    auto dst = Surface::create(40, 30);
    dst->clearRaw(0xFFFF);
    const RotateResult r = rotateInto(src.get(), 37, 21, 0, dst.get());
    EXPECT_EQ(r.status, kSurfaceOk);
    EXPECT_EQ(r.outWidth, 37);
    EXPECT_EQ(r.outHeight, 21);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(dst->pixel(x, y), (x < 37 && y < 21) ? src->pixel(x, y) : 0xFFFF) << x << "," << y;
}

TEST(Rotate, NinetyDegreesSwapsTheSidesAndKeepsUncoveredPixels) {
    auto src = Surface::create(8, 4);
    pattern(*src);
    auto dst = Surface::create(10, 10);
    dst->clearRaw(0xFFFF);
    const RotateResult r = rotateInto(src.get(), 8, 4, 90, dst.get());
    EXPECT_EQ(r.outWidth, 4);
    EXPECT_EQ(r.outHeight, 8);
    // Turned a quarter clockwise on screen (y down): source column j becomes row j, read from the
    // bottom up. The origin x0 = trunc(-4.5) = -4 rounds toward zero, which moves the picture one
    // column right: dst column 0 samples row 4, just outside, and keeps its old pixel.
    for (int j = 0; j < 8; ++j) {
        EXPECT_EQ(dst->pixel(0, j), 0xFFFF);
        for (int i = 1; i < 4; ++i) EXPECT_EQ(dst->pixel(i, j), src->pixel(j, 4 - i)) << i << "," << j;
    }
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            if (x >= 4 || y >= 8) {
                EXPECT_EQ(dst->pixel(x, y), 0xFFFF);
            }
        }
}

TEST(Rotate, SmallAngleGrowsTheOutputAndLeavesCornersAlone) {
    auto src = Surface::create(100, 50);
    src->clearRaw(0x1234);
    auto dst = Surface::create(160, 160);
    dst->clearRaw(0xFFFF);
    const RotateResult r = rotateInto(src.get(), 100, 50, 30, dst.get());
    // |100 cos30| + |50 sin30| = 111.6, |100 sin30| + |50 cos30| = 93.3
    EXPECT_EQ(r.outWidth, 112);
    EXPECT_EQ(r.outHeight, 93);
    EXPECT_EQ(dst->pixel(56, 46), 0x1234);  // middle
    EXPECT_EQ(dst->pixel(0, 0), 0xFFFF);    // corners of the box are outside the picture
    EXPECT_EQ(dst->pixel(111, 92), 0xFFFF);
    EXPECT_EQ(dst->pixel(130, 130), 0xFFFF);
}

TEST(Rotate, WrongPixelLayoutWritesNothingButGivesTheSize) {
    auto src = Surface::create(8, 4);
    pattern(*src);
    auto dst = Surface::create(10, 10, SurfaceMemory::System, 60);  // 6 bytes per pixel width
    dst->clearRaw(0xFFFF);
    const RotateResult r = rotateInto(src.get(), 8, 4, 90, dst.get());
    EXPECT_EQ(r.outWidth, 4);
    EXPECT_EQ(r.outHeight, 8);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(dst->pixel(x, y), 0xFFFF);
}

TEST(Rotate, StaysInsideBothSurfaces) {
    // The caller claims a picture bigger than the source and the output is bigger than dst.
    auto src = Surface::create(20, 20);
    src->clearRaw(0x0F0F);
    auto dst = Surface::create(15, 15);
    const RotateResult r = rotateInto(src.get(), 300, 200, 45, dst.get());
    EXPECT_EQ(r.status, kSurfaceOk);
    EXPECT_GT(r.outWidth, 15);
    EXPECT_EQ(rotateInto(nullptr, 10, 10, 0, dst.get()).status, kInvalidArgument);
    EXPECT_EQ(rotateInto(nullptr, 10, 10, 0, dst.get()).outWidth, 10);
    EXPECT_EQ(rotateInto(src.get(), 10, 10, 0, src.get()).status, kInvalidArgument);
    EXPECT_EQ(rotateInto(src.get(), -1, 10, 0, dst.get()).status, kInvalidArgument);
}

}  // namespace
}  // namespace kalimo
