#include "player/Surface.h"

#include "platform/JpegCodec.h"
#include "support/TempDir.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace kalimo {
namespace {

std::unique_ptr<Surface> filled(int w, int h, std::uint16_t p, int pitch = 0) {
    auto s = Surface::create(w, h, SurfaceMemory::System, pitch);
    EXPECT_TRUE(s);
    s->clearRaw(p);
    return s;
}

std::vector<std::uint8_t> snapshot(const Surface& s) {
    return {s.bytes(), s.bytes() + s.pitch() * s.height()};
}

void pattern(Surface& s, std::uint16_t seed = 1) {
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) s.setPixel(x, y, std::uint16_t(seed * 7919 + y * 131 + x * 17));
}

TEST(Surface, CreateRejectsBadSizesAndRecordsThem) {
    EXPECT_FALSE(Surface::create(0, 10));
    EXPECT_FALSE(Surface::create(10, -1));
    EXPECT_FALSE(Surface::create(100000, 10));
    EXPECT_FALSE(Surface::create(10, 10, SurfaceMemory::System, 19));  // narrower than a row
    auto s = Surface::create(1366, 768, SurfaceMemory::Display);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->width(), 1366);
    EXPECT_EQ(s->height(), 768);
    EXPECT_EQ(s->pitch(), 2732);
    EXPECT_EQ(s->memory(), SurfaceMemory::Display);
    EXPECT_FALSE(s->hasColorKey());
}

TEST(Surface, WarmingKeepsEveryPixel) {
    for (int w : {16, 1366}) {  // a heap block and mapped pages
        auto s = Surface::create(w, 300, SurfaceMemory::System, w * 2 + 6);
        ASSERT_TRUE(s);
        pattern(*s, 3);
        const auto before = snapshot(*s);
        s->warm();
        EXPECT_TRUE(snapshot(*s) == before) << w;
    }
}

// A picture left black in places: after giving back its zero pages every pixel reads the same,
// those pages no longer count as resident, a page with one lit pixel (at either end) stays, and a
// later write into a given-back page still lands.
TEST(Surface, GivingBackZeroPagesKeepsEveryPixel) {
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    auto s = Surface::create(1366, 800, SurfaceMemory::System);
    ASSERT_TRUE(s);
    const std::size_t bytes = std::size_t(s->pitch()) * std::size_t(s->height());
    for (int y = 300; y < 420; ++y)
        for (int x = 200; x < 1100; ++x) s->setPixel(x, y, std::uint16_t(y * 131 + x * 17 + 1));
    // Lone pixels on the first and the last byte pair of two otherwise black pages.
    std::uint8_t* raw = s->bytes();
    raw[10 * page] = 1;
    raw[20 * page + page - 1] = 1;
    const auto before = snapshot(*s);
    std::size_t zeroPages = 0;
    for (std::size_t at = 0; at + page <= bytes; at += page)
        zeroPages += std::all_of(before.begin() + std::ptrdiff_t(at), before.begin() + std::ptrdiff_t(at + page),
                                 [](std::uint8_t b) { return b == 0; });
    ASSERT_GT(zeroPages, 0u);

    EXPECT_EQ(s->releaseZeroPages(), zeroPages * page);
    // Looked at before anything reads the pixels again (a read maps the shared zero page).
    std::vector<unsigned char> resident((bytes + page - 1) / page);
    ASSERT_EQ(::mincore(raw, bytes, resident.data()), 0);
    EXPECT_FALSE(resident[0] & 1);   // black top rows
    EXPECT_TRUE(resident[10] & 1);
    EXPECT_TRUE(resident[20] & 1);
    EXPECT_TRUE(resident[std::size_t(350 * s->pitch()) / page] & 1);  // the picture
    EXPECT_TRUE(snapshot(*s) == before);

    s->setPixel(0, 0, 0x1234);
    EXPECT_EQ(s->pixel(0, 0), 0x1234);

    auto small = filled(16, 16, 0);  // a heap block shares its pages: nothing is given back
    EXPECT_EQ(small->releaseZeroPages(), 0u);
    EXPECT_EQ(small->pixel(3, 3), 0);
}

TEST(Surface, ColourKeysAreTheRawPixelValues) {
    auto s = filled(4, 4, 0x1234);
    EXPECT_EQ(s->setColorKey({255, 255, 255}), kSurfaceOk);
    EXPECT_TRUE(s->hasColorKey());
    EXPECT_EQ(s->colorKey(), 0xFFFF);
    s->setColorKey({0, 0, 0});
    EXPECT_EQ(s->colorKey(), 0x0000);
    s->setColorKey({250, 250, 250});
    EXPECT_EQ(s->colorKey(), toPixel565(250, 250, 250));
    EXPECT_EQ(toPixel565(250, 250, 250), std::uint16_t((31 << 11) | (62 << 5) | 31));
    EXPECT_EQ(s->pixel(0, 0), 0x1234);  // setting a key does not touch the pixels
}

TEST(Surface, KeyedCopyOfAKeyFilledSurfaceChangesNothing) {
    for (const Rgb key : {Rgb{255, 255, 255}, Rgb{0, 0, 0}}) {
        auto src = filled(50, 30, toPixel565(key));
        src->setColorKey(key);
        auto dst = Surface::create(60, 40);
        pattern(*dst);
        const auto before = snapshot(*dst);
        EXPECT_EQ(copy(dst.get(), 5, 5, src.get(), src->bounds(), true), kSurfaceOk);
        EXPECT_EQ(stretch(dst.get(), {0, 0, 60, 40}, src.get(), src->bounds(), true), kSurfaceOk);
        EXPECT_EQ(snapshot(*dst), before);
        // Without the key the same copy overwrites.
        EXPECT_EQ(copy(dst.get(), 5, 5, src.get(), src->bounds(), false), kSurfaceOk);
        EXPECT_EQ(dst->pixel(5, 5), toPixel565(key));
    }
}

TEST(Surface, CopyPlacesTheSourceRectangle) {
    auto src = Surface::create(20, 10);
    pattern(*src);
    auto dst = filled(30, 30, 0x0001, 64);  // padded rows
    ASSERT_EQ(copy(dst.get(), 7, 9, src.get(), {3, 2, 13, 8}, false), kSurfaceOk);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool in = x >= 7 && x < 17 && y >= 9 && y < 15;
            EXPECT_EQ(dst->pixel(x, y), in ? src->pixel(x - 7 + 3, y - 9 + 2) : 0x0001) << x << "," << y;
        }
}

TEST(Surface, WholeFrameCopyIsExact) {
    // Whole frames take the block-copy path.
    auto src = Surface::create(1366, 768);
    pattern(*src, 11);
    auto dst = Surface::create(1366, 768);
    ASSERT_EQ(copy(dst.get(), 0, 0, src.get(), src->bounds(), false), kSurfaceOk);
    EXPECT_EQ(snapshot(*dst), snapshot(*src));
}

TEST(Surface, BadArgumentsFailAndLeavePixelsAlone) {
    auto src = filled(10, 10, 0x00AA);
    auto dst = filled(10, 10, 0x0055);
    const auto before = snapshot(*dst);
    struct Case {
        int x, y;
        Rect r;
    };
    for (const Case& c : {Case{0, 0, {0, 0, 11, 10}}, Case{-1, 0, {0, 0, 5, 5}}, Case{6, 6, {0, 0, 5, 5}},
                          Case{0, 0, {5, 5, 3, 3}}, Case{0, 0, {-2, 0, 3, 3}}}) {
        EXPECT_EQ(copy(dst.get(), c.x, c.y, src.get(), c.r, false), kInvalidArgument);
        EXPECT_EQ(stretch(dst.get(), {c.x, c.y, c.x + c.r.width(), c.y + c.r.height()}, src.get(), c.r, false),
                  kInvalidArgument);
    }
    EXPECT_EQ(stretch(dst.get(), {0, 0, 11, 4}, src.get(), {0, 0, 2, 2}, false), kInvalidArgument);
    EXPECT_EQ(copy(nullptr, 0, 0, src.get(), {0, 0, 1, 1}, false), kInvalidArgument);
    EXPECT_EQ(copy(dst.get(), 0, 0, nullptr, {0, 0, 1, 1}, false), kInvalidArgument);
    EXPECT_EQ(blendRect(dst.get(), nullptr, 100, 0, 0, 5, 5), kInvalidArgument);
    EXPECT_EQ(snapshot(*dst), before);
}

TEST(Surface, LockedOrDrawnSurfacesCannotBeCopied) {
    auto src = filled(8, 8, 0x00AA);
    auto dst = filled(8, 8, 0x0055);
    std::ptrdiff_t pitch = 0;
    ASSERT_NE(src->lock(&pitch), nullptr);
    EXPECT_EQ(pitch, 16);
    EXPECT_EQ(src->lock(), nullptr);  // this thread holds it already: no self-deadlock
    EXPECT_EQ(copy(dst.get(), 0, 0, src.get(), src->bounds(), false), kSurfaceBusy);
    EXPECT_EQ(dst->pixel(0, 0), 0x0055);
    src->unlock();
    ASSERT_NE(dst->beginDraw(), nullptr);
    EXPECT_EQ(copy(dst.get(), 0, 0, src.get(), src->bounds(), false), kSurfaceBusy);
    dst->endDraw();
    EXPECT_EQ(copy(dst.get(), 0, 0, src.get(), src->bounds(), false), kSurfaceOk);
    EXPECT_EQ(dst->pixel(7, 7), 0x00AA);
}

TEST(Surface, OverlappingCopiesWithinOneSurfaceReadTheOriginal) {
    for (const auto& [dx, dy] : {std::pair{3, 0}, std::pair{-3, 0}, std::pair{0, 2}, std::pair{2, -2}}) {
        auto s = Surface::create(20, 12);
        pattern(*s, 5);
        auto original = Surface::create(20, 12);
        copy(original.get(), 0, 0, s.get(), s->bounds(), false);
        const Rect r{4, 3, 14, 9};
        ASSERT_EQ(copy(s.get(), r.left + dx, r.top + dy, s.get(), r, false), kSurfaceOk);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) EXPECT_EQ(s->pixel(x + dx, y + dy), original->pixel(x, y));
    }
}

TEST(Surface, StretchScalesByNearestNeighbour) {
    auto src = Surface::create(2, 2);
    src->setPixel(0, 0, 1);
    src->setPixel(1, 0, 2);
    src->setPixel(0, 1, 3);
    src->setPixel(1, 1, 4);
    auto dst = filled(6, 5, 0x7777);
    ASSERT_EQ(stretch(dst.get(), {1, 1, 5, 5}, src.get(), src->bounds(), false), kSurfaceOk);
    const std::uint16_t expect[5][6] = {{0x7777, 0x7777, 0x7777, 0x7777, 0x7777, 0x7777},
                                        {0x7777, 1, 1, 2, 2, 0x7777},
                                        {0x7777, 1, 1, 2, 2, 0x7777},
                                        {0x7777, 3, 3, 4, 4, 0x7777},
                                        {0x7777, 3, 3, 4, 4, 0x7777}};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(dst->pixel(x, y), expect[y][x]) << x << "," << y;
}

TEST(Surface, BlendRectAlphaEnds) {
    auto src = Surface::create(40, 20);
    pattern(*src, 3);
    auto dst = Surface::create(40, 20);
    pattern(*dst, 9);
    const auto before = snapshot(*dst);
    EXPECT_EQ(blendRect(dst.get(), src.get(), 0, 0, 0, 40, 20), kSurfaceOk);
    EXPECT_EQ(snapshot(*dst), before);
    EXPECT_EQ(blendRect(dst.get(), src.get(), 255, 5, 4, 30, 15), kSurfaceOk);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool in = x >= 5 && x < 30 && y >= 4 && y < 15;
            const std::uint16_t old = reinterpret_cast<const std::uint16_t*>(before.data())[y * 40 + x];
            EXPECT_EQ(dst->pixel(x, y), in ? src->pixel(x, y) : old);
        }
}

TEST(Surface, BlendRectMixesEveryFieldAndClipsToBothSurfaces) {
    auto white = filled(10, 10, 0xFFFF);
    auto black = filled(20, 6, 0x0000);
    // Half white over black is mid grey in each field; the part outside the 10×10 source stays.
    EXPECT_EQ(blendRect(black.get(), white.get(), 128, -5, -5, 100, 100), kSurfaceOk);
    EXPECT_EQ(black->pixel(0, 0), std::uint16_t((16 << 11) | (32 << 5) | 16));
    EXPECT_EQ(black->pixel(9, 5), std::uint16_t((16 << 11) | (32 << 5) | 16));
    EXPECT_EQ(black->pixel(10, 0), 0x0000);
}

TEST(Surface, ClearAndFill) {
    auto s = Surface::create(9, 5, SurfaceMemory::System, 24);
    EXPECT_EQ(s->clear({250, 250, 250}), kSurfaceOk);
    EXPECT_EQ(s->pixel(8, 4), toPixel565(250, 250, 250));
    EXPECT_EQ(s->fillRect({-3, 2, 4, 99}, 0x0F0F), kSurfaceOk);
    EXPECT_EQ(s->pixel(0, 2), 0x0F0F);
    EXPECT_EQ(s->pixel(3, 4), 0x0F0F);
    EXPECT_EQ(s->pixel(4, 4), toPixel565(250, 250, 250));
    EXPECT_EQ(s->pixel(0, 1), toPixel565(250, 250, 250));
    // The gap after each row is never written.
    EXPECT_EQ(s->bytes()[18], 0);
    EXPECT_EQ(s->bytes()[23], 0);
}

TEST(Surface, PainterDrawsIntoTheSurfacePixels) {
    auto s = filled(16, 16, 0x0000, 40);
    QPainter* p = s->beginDraw();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->testRenderHint(QPainter::Antialiasing));
    p->fillRect(QRect(2, 3, 4, 5), QColor(255, 0, 0));
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(0, 255, 0));
    p->drawEllipse(QRect(8, 8, 6, 6));
    s->endDraw();
    EXPECT_EQ(s->pixel(2, 3), 0xF800);
    EXPECT_EQ(s->pixel(5, 7), 0xF800);
    EXPECT_EQ(s->pixel(6, 7), 0x0000);
    EXPECT_EQ(s->pixel(11, 11), 0x07E0);
    EXPECT_EQ(s->pixel(8, 8), 0x0000);  // no antialiased fringe in the corner
}

// ---- pictures ----------------------------------------------------------------------------------

std::vector<std::uint8_t> solidJpeg(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> rgb(std::size_t(w) * std::size_t(h) * 3);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = r;
        rgb[i + 1] = g;
        rgb[i + 2] = b;
    }
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(jpeg::encode(rgb.data(), w, h, std::ptrdiff_t(w) * 3, jpeg::PixelOrder::Rgb, 95, out));
    return out;
}

// What the surface must show: the decoder's own pixels reduced by their top bits.
std::uint16_t decodedPixel(const std::vector<std::uint8_t>& jpg, int x, int y) {
    jpeg::DecodedImage img;
    EXPECT_TRUE(jpeg::decode(jpg.data(), jpg.size(), img));
    const std::uint8_t* p = img.rgb.data() + (std::size_t(y) * std::size_t(img.keptWidth) + std::size_t(x)) * 3;
    return toPixel565(p[0], p[1], p[2]);
}

TEST(SurfacePictures, LargerJpegIsCutAtRightAndBottom) {
    const auto jpg = solidJpeg(64, 48, 200, 40, 90);
    auto s = filled(40, 30, 0x1111, 96);
    EXPECT_EQ(s->loadImageBytes(jpg.data(), jpg.size()), kSurfaceOk);
    EXPECT_EQ(s->width(), 40);
    EXPECT_EQ(s->height(), 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(s->pixel(x, y), decodedPixel(jpg, x, y)) << x << "," << y;
    EXPECT_EQ(s->bytes()[80], 0);  // row gap untouched
}

TEST(SurfacePictures, SmallerJpegLeavesTheRest) {
    const auto jpg = solidJpeg(20, 10, 10, 250, 30);
    auto s = filled(40, 30, 0x1111);
    test::TempDir dir;
    test::writeBytes(dir / "p.jpg", {jpg.begin(), jpg.end()});
    EXPECT_EQ(s->loadImageFile(dir / "p.jpg"), kSurfaceOk);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(s->pixel(x, y), (x < 20 && y < 10) ? decodedPixel(jpg, x, y) : 0x1111) << x << "," << y;
}

TEST(SurfacePictures, DamagedPicturesLeaveTheSurfaceAlone) {
    std::vector<std::uint8_t> jpg = solidJpeg(64, 64, 200, 40, 90);
    // Noise in the picture makes the entropy data long enough to cut and damage.
    {
        std::vector<std::uint8_t> rgb(64 * 64 * 3);
        for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = std::uint8_t(i * 37 + (i >> 5) * 11);
        jpeg::encode(rgb.data(), 64, 64, 64 * 3, jpeg::PixelOrder::Rgb, 90, jpg);
    }
    auto s = filled(64, 64, 0x2222);
    std::vector<std::vector<std::uint8_t>> bad;
    bad.emplace_back(jpg.begin(), jpg.begin() + std::ptrdiff_t(jpg.size() / 2));  // cut in the middle
    bad.emplace_back(jpg.begin(), jpg.begin() + 20);                              // cut in the header
    auto scrambled = jpg;
    for (std::size_t i = scrambled.size() / 3; i < scrambled.size() - 2; i += 7) scrambled[i] = 0xFF;
    bad.push_back(scrambled);
    bad.push_back({0xFF, 0xD8, 0xFF});
    bad.push_back({'B', 'M', 1, 2, 3, 4, 5});
    bad.push_back({'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF});
    bad.push_back(std::vector<std::uint8_t>(1000, 0x41));
    for (const auto& b : bad) {
        EXPECT_EQ(s->loadImageBytes(b.data(), b.size()), kSurfaceOk);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) ASSERT_EQ(s->pixel(x, y), 0x2222) << "input of " << b.size() << " bytes";
    }
}

TEST(SurfacePictures, MissingInputIsAnInvalidArgument) {
    auto s = filled(4, 4, 0);
    test::TempDir dir;
    EXPECT_EQ(s->loadImageFile(dir / "none.jpg"), kInvalidArgument);
    EXPECT_EQ(s->loadImageFile({}), kInvalidArgument);
    EXPECT_EQ(s->loadImageBytes(nullptr, 10), kInvalidArgument);
    ASSERT_NE(s->lock(), nullptr);
    const auto jpg = solidJpeg(4, 4, 255, 255, 255);
    EXPECT_EQ(s->loadImageBytes(jpg.data(), jpg.size()), kInvalidArgument);
    s->unlock();
}

QByteArray encodeWithQt(const QImage& img, const char* format) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&buf, format));
    return bytes;
}

// A GIF with one image, 2 bits per code: codes are written 3 bits wide with a clear code after
// every two pixels, so the code width never grows.
std::vector<std::uint8_t> tinyGif(int w, int h, const std::vector<std::uint8_t>& idx, const std::uint8_t palette[4][3],
                                  int transparent) {
    std::vector<std::uint8_t> g = {'G', 'I', 'F', '8', '9', 'a', std::uint8_t(w), 0, std::uint8_t(h), 0, 0x81, 0, 0};
    for (int i = 0; i < 4; ++i) g.insert(g.end(), palette[i], palette[i] + 3);
    if (transparent >= 0) g.insert(g.end(), {0x21, 0xF9, 4, 1, 0, 0, std::uint8_t(transparent), 0});
    g.insert(g.end(), {0x2C, 0, 0, 0, 0, std::uint8_t(w), 0, std::uint8_t(h), 0, 0, 2});
    std::vector<int> codes;
    for (std::size_t i = 0; i < idx.size(); ++i) {
        if (i % 2 == 0) codes.push_back(4);
        codes.push_back(idx[i]);
    }
    codes.push_back(5);
    std::vector<std::uint8_t> data;
    unsigned acc = 0;
    int bits = 0;
    for (int c : codes) {
        acc |= unsigned(c) << bits;
        bits += 3;
        while (bits >= 8) {
            data.push_back(std::uint8_t(acc));
            acc >>= 8;
            bits -= 8;
        }
    }
    if (bits) data.push_back(std::uint8_t(acc));
    for (std::size_t i = 0; i < data.size(); i += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - i);
        g.push_back(std::uint8_t(n));
        g.insert(g.end(), data.begin() + std::ptrdiff_t(i), data.begin() + std::ptrdiff_t(i + n));
    }
    g.push_back(0);
    g.push_back(0x3B);
    return g;
}

TEST(SurfacePictures, BmpAndGifDecodeByTopBits) {
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(QColor(0x17, 0x8B, 0xEE));
    img.setPixel(2, 1, qRgb(255, 255, 255));
    const QByteArray bmp = encodeWithQt(img, "BMP");
    auto s = filled(4, 4, 0x3333);
    EXPECT_EQ(s->loadImageBytes(reinterpret_cast<const std::uint8_t*>(bmp.data()), std::size_t(bmp.size())), kSurfaceOk);
    EXPECT_EQ(s->pixel(0, 0), toPixel565(0x17, 0x8B, 0xEE));
    EXPECT_EQ(s->pixel(2, 1), 0xFFFF);
    EXPECT_EQ(s->pixel(3, 0), 0x3333);
    EXPECT_EQ(s->pixel(0, 2), 0x3333);

    const std::uint8_t pal[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0x80, 0x40, 0x20}};
    const auto gif = tinyGif(2, 2, {0, 1, 2, 3}, pal, 2);  // index 2 transparent
    auto t = filled(3, 3, 0x4444);
    EXPECT_EQ(t->loadImageBytes(gif.data(), gif.size()), kSurfaceOk);
    EXPECT_EQ(t->pixel(0, 0), 0xF800);
    EXPECT_EQ(t->pixel(1, 0), 0x07E0);
    EXPECT_EQ(t->pixel(0, 1), 0x4444);  // transparent: what was there stays
    EXPECT_EQ(t->pixel(1, 1), toPixel565(0x80, 0x40, 0x20));
    EXPECT_EQ(t->pixel(2, 2), 0x4444);
}

TEST(SurfacePictures, DrawBitmapStretchesOverTheWholeSurface) {
    QImage img(2, 1, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(255, 0, 0));
    img.setPixel(1, 0, qRgb(0, 0, 255));
    auto s = filled(4, 3, 0);
    EXPECT_EQ(s->drawBitmap(img), kSurfaceOk);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(s->pixel(1, y), 0xF800);
        EXPECT_EQ(s->pixel(2, y), 0x001F);
    }
    EXPECT_EQ(s->drawBitmap(QImage()), kInvalidArgument);
}

}  // namespace
}  // namespace kalimo
