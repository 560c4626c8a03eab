#include "tools/PhotoCaption.h"
#include "tools/PhotoDecode.h"

#include "PhotoFixtures.h"
#include "platform/JpegCodec.h"
#include "support/TempDir.h"
#include "tests/support/Application.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace kalimo {
namespace {

namespace fs = std::filesystem;

CaptionStyle style(const std::string& text, int bandSlider = 16, int alpha = 10) {
    CaptionStyle s;
    s.text = text;
    s.bandHeight = captionBandHeight(bandSlider);
    s.bandFactor = alpha;
    s.letterHeight = captionLetterHeight(3);
    return s;
}

// Pixels of a row that are not the given grey.
int lettered(const RgbImage& img, int y, int grey) {
    int n = 0;
    for (int x = 0; x < img.width; ++x)
        if (img.row(y)[x * 3] != grey) ++n;
    return n;
}

TEST(PhotoCaption, BandDarkensAndLettersSitInsideIt) {
    test::application<QGuiApplication>();
    RgbImage img = test::flat(1024, 768, 200, 200, 200);
    drawCaption(img, style("Kalimo 春天的照片"));
    EXPECT_EQ(img.row(671)[500 * 3], 200);               // above the 96-pixel band
    EXPECT_EQ(img.row(672)[1000 * 3], 40);               // 200 × 10 / 50
    EXPECT_EQ(img.row(767)[1000 * 3], 40);
    int letterRows = 0;
    for (int y = 672; y < 768; ++y) letterRows += lettered(img, y, 40) > 0;
    EXPECT_GT(letterRows, 8);
    for (int y = 672; y < 684; ++y) EXPECT_EQ(lettered(img, y, 40), 0) << "line 0 starts at 780 - band, row " << y;
    // Letters start at x = 18 and keep the chosen colour (no anti-aliased edges).
    for (int y = 684; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) {
            const std::uint8_t* p = img.row(y) + x * 3;
            if (p[0] == 40) continue;
            EXPECT_GE(x, 18);
            EXPECT_EQ(p[0], 230);
        }
}

TEST(PhotoCaption, BandSliderEnds) {
    test::application<QGuiApplication>();
    RgbImage none = test::flat(576, 768, 120, 120, 120);
    drawCaption(none, style("看不见", 0));
    for (int y = 0; y < 768; ++y) ASSERT_EQ(lettered(none, y, 120), 0) << "no band: text lies below the picture";
    RgbImage keep = test::flat(576, 768, 120, 120, 120);
    drawCaption(keep, style("", 50, 50));
    EXPECT_EQ(keep.row(700)[3], 120);
    RgbImage black = test::flat(576, 768, 120, 120, 120);
    drawCaption(black, style("", 50, 0));
    EXPECT_EQ(black.row(468)[3], 0);
    EXPECT_EQ(black.row(467)[3], 120);
}

TEST(PhotoCaption, LinesBreakBetweenWholeCharacters) {
    // Every character 10 wide: at most 5 per line of width 50.
    auto measure = [](std::string_view s) {
        int n = 0;
        for (unsigned char c : s) n += (c & 0xC0) != 0x80;
        return n * 10;
    };
    EXPECT_EQ(breakCaptionText("春天来了花儿开了", 50, measure),
              (std::vector<std::string>{"春天来了花", "儿开了"}));
    EXPECT_EQ(breakCaptionText("ab\r\ncd\nef", 50, measure), (std::vector<std::string>{"ab", "cd", "ef"}));
    EXPECT_EQ(breakCaptionText("春", 5, measure), (std::vector<std::string>{"春"}));
    EXPECT_TRUE(breakCaptionText("", 50, measure).empty());
}

TEST(PhotoCaption, SavesAlbumSizeAtomicallyAndReportsFailures) {
    test::application<QGuiApplication>();
    test::TempDir dir;
    auto jpg = test::toJpeg(test::flat(1600, 1200, 128, 128, 128));
    exif::PhotoExif taken;
    taken.dateTaken = "2020:02:02 20:20:20";
    exif::insertApp1(jpg, exif::makeApp1(taken));
    test::writeBytes(dir / "a.jpg", std::vector<unsigned char>(jpg.begin(), jpg.end()));
    test::writeText(dir / "0001_Tmp.bmp", "the user's own file");  // once the work file's name
    const CaptionResult saved = captionPhotoFile(dir / "a.jpg", dir / "b.jpg", style("你好"));
    ASSERT_TRUE(saved.ok) << saved.message;
    EXPECT_EQ(saved.message, kMsgCaptionDone);
    const auto out = test::readBytes(dir / "b.jpg");
    int w = 0, h = 0;
    ASSERT_TRUE(jpeg::readSize(out.data(), out.size(), w, h));
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    EXPECT_EQ(readPhotoExif(out).dateTaken, "2020:02:02 20:20:20");  // its place in a date order
    EXPECT_EQ(test::readText(dir / "0001_Tmp.bmp"), "the user's own file");

    test::writeText(dir / "bad.jpg", "not a picture");
    const CaptionResult bad = captionPhotoFile(dir / "bad.jpg", dir / "bad.jpg", style("你好"));
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.message, "打开图片 " + (dir / "bad.jpg").string() + " 错误!");
    EXPECT_EQ(test::readText(dir / "bad.jpg"), "not a picture");

    fs::create_directory(dir / "taken.jpg");
    const CaptionResult blocked = captionPhotoFile(dir / "a.jpg", dir / "taken.jpg", style("你好"));
    EXPECT_FALSE(blocked.ok);
    EXPECT_NE(blocked.message.find("文件保存失败"), std::string::npos);
}

TEST(PhotoCaption, DialogRules) {
    EXPECT_EQ(captionSaveCheck(false, "x"), kMsgCaptionNoPicture);
    EXPECT_EQ(captionSaveCheck(true, ""), kMsgCaptionNoText);
    EXPECT_EQ(captionSaveCheck(true, "x"), "");
    EXPECT_EQ(captionSaveAsName("/p/name"), fs::path("/p/name.jpg"));
    EXPECT_EQ(captionSaveAsName("/p/NAME.JPG"), fs::path("/p/NAME.JPG"));
    EXPECT_EQ(captionSaveAsName("/p/a.png"), fs::path("/p/a.png.jpg"));
    EXPECT_EQ(captionBandHeight(16), 96);
    EXPECT_EQ(captionLetterHeight(1), 12);
    EXPECT_EQ(captionLetterHeight(6), 32);
    EXPECT_FALSE(captionNeedsReplaceQuestion(1024, 768));
    EXPECT_FALSE(captionNeedsReplaceQuestion(576, 768));
    EXPECT_TRUE(captionNeedsReplaceQuestion(1600, 1200));
    test::TempDir dir;
    auto turned = test::withOrientation(test::toJpeg(test::flat(768, 576, 9, 9, 9)), 8);
    test::writeBytes(dir / "t.jpg", std::vector<unsigned char>(turned.begin(), turned.end()));
    int w = 0, h = 0;
    ASSERT_TRUE(uprightPhotoSize(dir / "t.jpg", w, h));
    EXPECT_EQ(w, 576);
    EXPECT_EQ(h, 768);
    EXPECT_FALSE(uprightPhotoSize(dir / "missing.jpg", w, h));
}

}  // namespace
}  // namespace kalimo
