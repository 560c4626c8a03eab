#include "tools/PhotoConvert.h"

#include "PhotoFixtures.h"
#include "platform/JpegCodec.h"
#include "support/TempDir.h"
#include "tools/PhotoBatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>

namespace kalimo {
namespace {

using test::flat;
using test::quadrants;
using test::toJpeg;
using test::withOrientation;

ConvertOptions custom(int landscape = 1024, int portrait = 576) {
    ConvertOptions o;
    o.mode = ConvertMode::Custom;
    o.landscapeWidth = landscape;
    o.portraitWidth = portrait;
    return o;
}

ConvertOptions web() {
    ConvertOptions o;
    o.mode = ConvertMode::WebPreview;
    o.landscapeWidth = 640;
    o.portraitWidth = 360;
    return o;
}

struct PlanCase {
    const char* what;
    int w, h;
    ConvertOptions options;
    bool ok;
    int scaledW, scaledH, outW, outH, x0, y0;
};

TEST(PhotoConvert, SizeAndCutRulesPerMode) {
    ConvertOptions keep = custom();
    keep.keepSize = true;
    ConvertOptions bg = custom(800);
    bg.backgroundHeight = true;
    ConvertOptions fixed = custom(800);
    fixed.fixedHeight = 500;
    ConvertOptions shrink = custom(800, 600);
    shrink.shrinkCut = true;
    const ConvertOptions album = albumPhotoOptions();
    const std::vector<PlanCase> cases = {
        {"album, exact cover", 2048, 1536, album, true, 1024, 768, 1024, 768, 0, 0},
        {"album, 16:9 cut at the sides", 1920, 1080, album, true, 1365, 768, 1024, 768, 170, 0},
        {"album, narrower than 1024", 1000, 800, album, false, 0, 0, 0, 0, 0, 0},
        {"album, 12 MP landscape", 4000, 3000, album, true, 1024, 768, 1024, 768, 0, 0},
        {"album, portrait", 3000, 4000, album, true, 576, 768, 576, 768, 0, 0},
        {"album, square is portrait", 1000, 1000, album, true, 768, 768, 576, 768, 96, 0},
        {"album, tall portrait cut top and bottom", 1000, 2000, album, true, 576, 1152, 576, 768, 0, 192},
        {"album, too wide", 10001, 800, album, false, 0, 0, 0, 0, 0, 0},
        {"custom width", 1600, 1200, custom(800), true, 800, 600, 800, 600, 0, 0},
        {"custom, narrower than the width", 500, 400, custom(640), false, 0, 0, 0, 0, 0, 0},
        {"custom, keep size", 1600, 1200, keep, true, 1600, 1200, 1600, 1200, 0, 0},
        {"custom, background height", 1600, 1200, bg, true, 800, 800, 800, 800, 0, 0},
        {"custom, typed height", 1600, 1200, fixed, true, 800, 500, 800, 500, 0, 0},
        {"custom, very wide scales to height 0", 10000, 4, custom(1024), false, 0, 0, 0, 0, 0, 0},
        {"custom, very wide still one row", 10000, 10, custom(1024), true, 1024, 1, 1024, 1, 0, 0},
        {"shrink-cut covers list width × list width", 1600, 1200, shrink, true, 800, 600, 800, 600, 0, 0},
        {"web, 16:9 is shorter than the cut", 1920, 1080, web(), true, 640, 360, 640, 480, 0, 0},
        {"web, portrait cut", 1080, 1920, web(), true, 360, 640, 360, 480, 0, 80},
    };
    for (const auto& c : cases) {
        const ConvertPlan plan = planConversion(c.w, c.h, c.options);
        EXPECT_EQ(plan.ok, c.ok) << c.what;
        if (!c.ok || !plan.ok) continue;
        EXPECT_EQ(plan.scaledWidth, c.scaledW) << c.what;
        EXPECT_EQ(plan.scaledHeight, c.scaledH) << c.what;
        EXPECT_EQ(plan.outWidth, c.outW) << c.what;
        EXPECT_EQ(plan.outHeight, c.outH) << c.what;
        EXPECT_EQ(plan.x0, c.x0) << c.what;
        EXPECT_EQ(plan.y0, c.y0) << c.what;
    }
}

TEST(PhotoConvert, WhiteLimits) {
    struct Case {
        std::uint8_t in[3];
        WhiteLimit limit;
        std::uint8_t out[3];
    };
    const std::vector<Case> cases = {
        {{255, 255, 255}, kCoverWhiteLimit, {245, 245, 245}},
        {{246, 246, 246}, kCoverWhiteLimit, {245, 245, 245}},
        {{246, 246, 245}, kCoverWhiteLimit, {246, 246, 245}},
        {{255, 255, 255}, kFitWhiteLimit, {247, 246, 247}},
        {{248, 248, 248}, kFitWhiteLimit, {247, 246, 247}},
        {{247, 255, 255}, kFitWhiteLimit, {247, 255, 255}},
    };
    for (const auto& c : cases) {
        RgbImage img(1, 1);
        std::copy(c.in, c.in + 3, img.rgb.begin());
        applyWhiteLimit(img, c.limit);
        EXPECT_EQ(img.rgb, std::vector<std::uint8_t>(c.out, c.out + 3)) << int(c.in[0]) << "," << int(c.in[2]);
    }
}

RgbImage decoded(const std::vector<std::uint8_t>& jpg) {
    jpeg::DecodedImage img;
    EXPECT_TRUE(jpeg::decode(jpg.data(), jpg.size(), img));
    RgbImage out(img.width, img.height);
    out.rgb = img.rgb;
    return out;
}

TEST(PhotoConvert, WhitePhotoKeepsClearOfTheColourKeyInEachAlgorithm) {
    const auto white = toJpeg(flat(1100, 800, 255, 255, 255), 100);
    ConvertOptions album = albumPhotoOptions();
    album.quality = 10;
    ConvertedPhoto a = convertPhoto(white, album);
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.outWidth, 1024);
    EXPECT_EQ(a.outHeight, 768);
    const RgbImage ai = decoded(a.data);
    EXPECT_NEAR(ai.row(400)[300 * 3], 245, 1);

    ConvertOptions fit = custom(800);
    fit.saveBmp = true;  // lossless: the exact values
    ConvertedPhoto f = convertPhoto(white, fit);
    ASSERT_TRUE(f.ok) << f.error;
    ASSERT_EQ(f.data.size(), 54u + 800u * 581u * 3u);
    EXPECT_EQ(f.data[0], 'B');
    EXPECT_EQ(f.data[54], 247);  // B
    EXPECT_EQ(f.data[55], 246);  // G
    EXPECT_EQ(f.data[56], 247);  // R
}

TEST(PhotoConvert, WebPreviewFillsTheRowsBelowAShortPictureBlack) {
    ConvertOptions o = web();
    o.quality = 10;
    ConvertedPhoto p = convertPhoto(toJpeg(flat(1920, 1080, 128, 128, 128)), o);
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_EQ(p.outHeight, 480);
    const RgbImage img = decoded(p.data);
    EXPECT_NEAR(img.row(100)[320 * 3], 128, 3);
    EXPECT_LE(img.row(420)[320 * 3], 3);
    EXPECT_LE(img.row(479)[10 * 3], 3);
}

TEST(PhotoConvert, RefusedPicturesStillTellTheirSize) {
    ConvertedPhoto small = convertPhoto(toJpeg(flat(1000, 800, 90, 90, 90)), albumPhotoOptions());
    EXPECT_FALSE(small.ok);
    EXPECT_EQ(small.sourceWidth, 1000);
    EXPECT_EQ(small.sourceHeight, 800);
    EXPECT_TRUE(small.data.empty());

    auto jpg = toJpeg(quadrants(1200, 900));
    jpg.resize(jpg.size() / 2);  // a copy cut off halfway
    ConvertedPhoto cut = convertPhoto(jpg, albumPhotoOptions());
    EXPECT_FALSE(cut.ok);
    EXPECT_EQ(cut.sourceWidth, 1200);

    const std::vector<std::uint8_t> junk(100, 0x42);
    EXPECT_FALSE(convertPhoto(junk, albumPhotoOptions()).ok);
}

// Distance of a pixel from a quadrant colour of the fixture.
int colourDistance(const RgbImage& img, int x, int y, const RgbImage& reference) {
    const std::uint8_t* a = img.row(y) + x * 3;
    const std::uint8_t* b = reference.row(y) + x * 3;
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// A camera stores the sensor's picture and says how to turn it; every one of the eight tags must
// give the same upright album photo.
TEST(PhotoConvert, EveryExifOrientationComesOutUpright) {
    const RgbImage upright = quadrants(600, 800);  // a portrait photo as the user saw it
    ConvertOptions album = albumPhotoOptions();
    album.quality = 10;
    const RgbImage expected = resample(upright, 576, 768);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        for (bool bigEndian : {true, false}) {
            const auto jpg = withOrientation(toJpeg(test::storedForm(upright, orientation), 98), orientation, bigEndian);
            ASSERT_EQ(jpeg::readOrientation(jpg.data(), jpg.size()), orientation);
            ConvertedPhoto p = convertPhoto(jpg, album);
            ASSERT_TRUE(p.ok) << orientation << ": " << p.error;
            EXPECT_EQ(p.sourceWidth, 600) << orientation;
            EXPECT_EQ(p.sourceHeight, 800) << orientation;
            ASSERT_EQ(p.outWidth, 576) << orientation;
            ASSERT_EQ(p.outHeight, 768) << orientation;
            const RgbImage out = decoded(p.data);
            // Well inside each quadrant (away from the blurred borders).
            for (auto [x, y] : {std::pair{100, 150}, {470, 150}, {470, 620}, {100, 620}})
                EXPECT_LT(colourDistance(out, x, y, expected), 30) << "orientation " << orientation << " at " << x << "," << y;
        }
    }
}

// The quick decode reduces a large turned photo in the decoder and still gives the upright album
// photo; a photo that shrinks by less than half is decoded exactly as without it.
TEST(PhotoConvert, QuickDecodeGivesTheSamePhotoAndLeavesSmallReductionsExact) {
    const RgbImage upright = quadrants(2400, 1800);
    const auto jpg = withOrientation(toJpeg(test::storedForm(upright, 6), 95), 6, true);
    ConvertOptions quick = albumPhotoOptions();
    quick.quality = 10;
    quick.quickDecode = true;
    ConvertOptions exact = quick;
    exact.quickDecode = false;
    const ConvertedPhoto q = convertPhoto(jpg, quick), e = convertPhoto(jpg, exact);
    ASSERT_TRUE(q.ok) << q.error;
    ASSERT_TRUE(e.ok) << e.error;
    EXPECT_EQ(q.sourceWidth, 2400);
    EXPECT_EQ(q.sourceHeight, 1800);
    ASSERT_EQ(q.outWidth, 1024);
    ASSERT_EQ(q.outHeight, 768);
    const RgbImage a = decoded(q.data), b = decoded(e.data);
    for (auto [x, y] : {std::pair{200, 150}, {800, 150}, {800, 600}, {200, 600}})
        EXPECT_LT(colourDistance(a, x, y, b), 12) << x << "," << y;

    const auto small = toJpeg(quadrants(1500, 1000), 95);
    EXPECT_EQ(convertPhoto(small, quick).data, convertPhoto(small, exact).data);
}

TEST(PhotoConvert, OrientationReaderIgnoresDamagedExif) {
    auto jpg = withOrientation(toJpeg(flat(16, 16, 1, 2, 3)), 6);
    EXPECT_EQ(jpeg::readOrientation(jpg.data(), jpg.size()), 6);
    auto badValue = withOrientation(toJpeg(flat(16, 16, 1, 2, 3)), 9);
    EXPECT_EQ(jpeg::readOrientation(badValue.data(), badValue.size()), 1);
    auto cut = jpg;
    cut.resize(30);  // segment length points past the end
    EXPECT_EQ(jpeg::readOrientation(cut.data(), cut.size()), 1);
    auto badOffset = jpg;
    badOffset[4 + 6 + 4 + 3] = 0xF0;  // IFD0 offset far outside the segment
    EXPECT_EQ(jpeg::readOrientation(badOffset.data(), badOffset.size()), 1);
}

}  // namespace
}  // namespace kalimo

namespace kalimo {
namespace {

// A progressive photo keeps every coefficient until its last scan: 2000 × 2000 takes about 12 MB
// of decoder memory, which the conversion must take from its budget first.
std::vector<std::uint8_t> progressivePhoto(int w, int h) {
    const RgbImage img = test::quadrants(w, h);
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(jpeg::encode(img.rgb.data(), w, h, std::ptrdiff_t(w) * 3, jpeg::PixelOrder::Rgb, 90, out, nullptr, true));
    return out;
}

TEST(PhotoConvertMemory, APhotoNeedingMoreThanTheBudgetIsRefusedWithTheReason) {
    const auto jpg = progressivePhoto(2000, 2000);
    ConvertOptions options = albumPhotoOptions();

    MemoryBudget small(8u << 20);
    options.memory = &small;
    const ConvertedPhoto refused = convertPhoto(jpg, options);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "the photo needs more than 8 MiB of memory to convert");
    EXPECT_EQ(refused.sourceWidth, 2000);  // the row still tells the size
    EXPECT_EQ(small.peak(), 0u);

    MemoryBudget enough(256u << 20);
    options.memory = &enough;
    const ConvertedPhoto converted = convertPhoto(jpg, options);
    EXPECT_TRUE(converted.ok) << converted.error;
    EXPECT_GT(enough.peak(), 12u << 20);  // the coefficients were counted
    EXPECT_EQ(enough.inUse(), 0u);        // and given back
}

// Workers side by side never hold more than the budget together: a worker waits for the memory
// rather than taking it, and every photo is still converted.
TEST(PhotoConvertMemory, WorkersShareOneBudget) {
    test::TempDir dir;
    const auto jpg = progressivePhoto(2000, 2000);
    MemoryBudget measure(256u << 20);
    ConvertOptions options = albumPhotoOptions();
    options.memory = &measure;
    ASSERT_TRUE(convertPhoto(jpg, options).ok);
    const std::uint64_t one = measure.peak();

    std::vector<PhotoJob> jobs;
    for (int i = 0; i < 4; ++i) {
        const auto name = "p" + std::to_string(i) + ".jpg";
        test::writeBytes(dir / name, std::vector<unsigned char>(jpg.begin(), jpg.end()));
        jobs.push_back({dir / name, dir / ("T__" + name)});
    }
    MemoryBudget shared(one + one / 2);  // room for one photo at a time
    options.memory = &shared;
    std::atomic<int> converted{0};
    PhotoBatch batch(jobs, options, [&](const PhotoRow& row) { converted += row.ok ? 1 : 0; }, 3);
    batch.start();
    batch.wait();
    EXPECT_EQ(converted.load(), 4);
    EXPECT_LE(shared.peak(), shared.total());
    EXPECT_GE(shared.peak(), one);
}

}  // namespace
}  // namespace kalimo
