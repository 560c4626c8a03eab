#include "player/OffscreenDisplay.h"

#include "platform/JpegCodec.h"
#include "support/TempDir.h"

#include <QImage>

#include <gtest/gtest.h>

namespace kalimo {
namespace {

TEST(Display, NothingWorksBeforeCreation) {
    OffscreenDisplay d;
    EXPECT_FALSE(d.created());
    EXPECT_FALSE(d.windowed());
    EXPECT_EQ(d.present(), kNullPointer);
    EXPECT_EQ(d.clear({0, 0, 0}), kNullPointer);
    auto s = Surface::create(4, 4);
    EXPECT_EQ(d.stretchToBack({0, 0, 4, 4}, s.get(), {0, 0, 4, 4}), kNullPointer);
    EXPECT_EQ(d.createWindowed(0, 10), kInvalidArgument);
    EXPECT_FALSE(d.created());
}

TEST(Display, PresentShowsTheBackBuffer) {
    OffscreenDisplay d;
    ASSERT_EQ(d.createWindowed(64, 48), kSurfaceOk);
    EXPECT_TRUE(d.windowed());
    EXPECT_EQ(d.windowRect(), (Rect{0, 0, 64, 48}));
    EXPECT_EQ(d.lastFrame(), nullptr);
    ASSERT_EQ(d.clear({0, 0, 255}), kSurfaceOk);
    // The composition goes on the back buffer scaled, its white key honoured.
    auto comp = Surface::create(32, 24);
    comp->clear({255, 0, 0});
    comp->setPixel(0, 0, 0xFFFF);
    comp->setColorKey({255, 255, 255});
    ASSERT_EQ(d.stretchToBack({0, 0, 64, 48}, comp.get(), comp->bounds()), kSurfaceOk);
    ASSERT_EQ(d.present(), kSurfaceOk);
    EXPECT_EQ(d.framesPresented(), 1);
    auto frame = d.lastFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->pixel(0, 0), 0x001F);  // keyed pixel: the cleared blue stays
    EXPECT_EQ(frame->pixel(1, 1), 0x001F);
    EXPECT_EQ(frame->pixel(2, 0), 0xF800);
    EXPECT_EQ(frame->pixel(63, 47), 0xF800);
    // Drawing after present does not change the presented frame.
    d.clear({0, 0, 0});
    EXPECT_EQ(d.lastFrame()->pixel(63, 47), 0xF800);

    test::TempDir dir;
    ASSERT_EQ(d.saveLastFrame(dir / "f.jpg"), kSurfaceOk);
    const auto bytes = test::readBytes(dir / "f.jpg");
    int w = 0, h = 0;
    EXPECT_TRUE(jpeg::readSize(bytes.data(), bytes.size(), w, h));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);

    d.release();
    EXPECT_FALSE(d.created());
    EXPECT_EQ(d.present(), kNullPointer);
    ASSERT_EQ(d.createWindowed(10, 10), kSurfaceOk);
    EXPECT_EQ(d.framesPresented(), 0);
}

TEST(Display, WholeFrameStretchIsShownAsIs) {
    OffscreenDisplay d;
    ASSERT_EQ(d.createWindowed(8, 6), kSurfaceOk);
    ASSERT_EQ(d.clear({0, 0, 255}), kSurfaceOk);
    auto comp = Surface::create(8, 6);
    comp->clear({255, 0, 0});
    auto dot = Surface::create(2, 2);
    dot->clear({0, 255, 0});

    // Reading the back buffer after a 1:1 whole-frame stretch sees the frame.
    ASSERT_EQ(d.stretchToBack({0, 0, 8, 6}, comp.get(), {0, 0, 8, 6}), kSurfaceOk);
    EXPECT_EQ(d.backBuffer()->pixel(7, 5), 0xF800);

    // A later partial stretch lands on top of the whole frame, not on the older back buffer.
    ASSERT_EQ(d.clear({0, 0, 255}), kSurfaceOk);
    ASSERT_EQ(d.stretchToBack({0, 0, 8, 6}, comp.get(), {0, 0, 8, 6}), kSurfaceOk);
    ASSERT_EQ(d.stretchToBack({0, 0, 2, 2}, dot.get(), dot->bounds()), kSurfaceOk);
    ASSERT_EQ(d.present(), kSurfaceOk);
    EXPECT_EQ(d.lastFrame()->pixel(0, 0), 0x07E0);
    EXPECT_EQ(d.lastFrame()->pixel(7, 5), 0xF800);

    // Presented straight from the stretched surface; drawing into it afterwards changes nothing shown.
    ASSERT_EQ(d.stretchToBack({0, 0, 8, 6}, comp.get(), {0, 0, 8, 6}), kSurfaceOk);
    ASSERT_EQ(d.present(), kSurfaceOk);
    comp->clear({0, 0, 0});
    EXPECT_EQ(d.lastFrame()->pixel(0, 0), 0xF800);
    EXPECT_EQ(d.framesPresented(), 2);

    // Released surfaces are never read: a release drops the skipped copy.
    ASSERT_EQ(d.stretchToBack({0, 0, 8, 6}, comp.get(), {0, 0, 8, 6}), kSurfaceOk);
    d.release();
    comp.reset();
    ASSERT_EQ(d.createWindowed(8, 6), kSurfaceOk);
    EXPECT_EQ(d.present(), kSurfaceOk);
}

TEST(Display, SurfaceFactory) {
    OffscreenDisplay d;
    std::unique_ptr<Surface> s;
    EXPECT_EQ(d.createSurface(768, 768, s), kSurfaceOk);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->width(), 768);
    EXPECT_EQ(s->memory(), SurfaceMemory::Display);
    EXPECT_EQ(d.createSystemSurface(1024, 1024, s), kSurfaceOk);
    EXPECT_EQ(s->memory(), SurfaceMemory::System);
    EXPECT_EQ(d.createSurface(-1, 5, s), kInvalidArgument);
    EXPECT_FALSE(s);

    QImage bitmap(3, 2, QImage::Format_RGB32);
    bitmap.fill(qRgb(0, 255, 0));
    bitmap.setPixel(2, 1, qRgb(255, 255, 255));
    ASSERT_EQ(d.createFromBitmap(bitmap, s), kSurfaceOk);
    EXPECT_EQ(s->width(), 3);
    EXPECT_EQ(s->height(), 2);
    EXPECT_EQ(s->pixel(0, 0), 0x07E0);
    EXPECT_EQ(s->pixel(2, 1), 0xFFFF);
    EXPECT_EQ(d.createFromBitmap(QImage(), s), kInvalidArgument);
    EXPECT_FALSE(s);
}

}  // namespace
}  // namespace kalimo
