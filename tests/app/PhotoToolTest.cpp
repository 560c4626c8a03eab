// kalimo-tool photo prepare|convert|caption end to end, and a camera folder through to an album.
#include "formats/ExifFixture.h"
#include "platform/JpegCodec.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kalimo::test {
namespace {

namespace fs = std::filesystem;

RunResult tool(const std::vector<std::string>& args) { return runProgram(KALIMO_TOOL_BIN, args); }

void writePhoto(const fs::path& file, int w, int h) {
    std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = std::uint8_t((i / 3 % std::size_t(w)) * 200 / std::size_t(w) + 20);
    std::vector<std::uint8_t> jpg;
    ASSERT_TRUE(jpeg::encode(rgb.data(), w, h, std::ptrdiff_t(w) * 3, jpeg::PixelOrder::Rgb, 85, jpg));
    writeBytes(file, std::vector<unsigned char>(jpg.begin(), jpg.end()));
}

// Camera files end in ".JPG": the crop table names "T__IMG_0001", and the album maker must find
// its photo all the same.
TEST(PhotoToolTest, CameraFolderPrepareThenMakeAnAlbum) {
    TempDir temp;
    const fs::path photos = temp / "photos";
    fs::create_directories(photos);
    writePhoto(photos / "IMG_0001.JPG", 1600, 1200);
    writePhoto(photos / "IMG_0002.JPG", 1200, 1600);
    writePhoto(photos / "T__old.JPG", 1024, 768);  // an album photo of an earlier run, upper-case
    writeText(photos / "clip.gif", "GIF89a");        // a picture of a format not read: said so

    auto prepared = tool({"photo", "prepare", photos.string()});
    ASSERT_EQ(prepared.status, 0) << prepared.err;
    EXPECT_NE(prepared.out.find("1\tIMG_0001.JPG\t1600 * 1200\t1024 * 768\t√"), std::string::npos) << prepared.out;
    EXPECT_NE(prepared.out.find("2\tIMG_0002.JPG\t1200 * 1600\t576 * 768\t√"), std::string::npos) << prepared.out;
    EXPECT_NE(prepared.out.find("3 photos"), std::string::npos) << prepared.out;
    EXPECT_NE(prepared.out.find("T__old\tlandscape"), std::string::npos) << prepared.out;
    EXPECT_NE(prepared.out.find("skipped\tclip.gif：不支持的格式\n"), std::string::npos) << prepared.out;

    const fs::path tpl = temp / "tpl";
    fs::create_directories(tpl);
    writeText(tpl / "ScreenSave.ini", "[CONFIG]\r\nBG_COUNT=1\r\n");
    writePhoto(tpl / "bg_1.jpg", 64, 48);
    auto packed = tool({"template", "pack", tpl.string(), (temp / "Love.ef_").string()});
    ASSERT_EQ(packed.status, 0) << packed.err;

    auto made = tool({"album", "make", "--template", (temp / "Love.ef_").string(), "--photos", photos.string(),
                      "--out", (temp / "Love.sc_").string()});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.out.find("3 photos"), std::string::npos) << made.out;
    auto info = tool({"album", "info", (temp / "Love.sc_").string()});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("valid album"), std::string::npos) << info.out;
}

// The album maker's order choice from a script: the table follows the dates taken, undated last,
// and goes back to name order when the make asks for it.
TEST(PhotoToolTest, PrepareAndMakeFollowTheChosenOrder) {
    TempDir temp;
    const fs::path photos = temp / "photos";
    fs::create_directories(photos);
    auto taken = [](const char* date) {
        TiffLayout layout;
        layout.exif = {ascii(0x9003, date)};
        return withApp1(tiff(layout), {}, greyJpeg(1600, 1200));
    };
    writeBytes(photos / "a.jpg", taken("2024:01:01 00:00:00"));
    writeBytes(photos / "b.jpg", greyJpeg(1600, 1200));
    writeBytes(photos / "c.jpg", taken("2010:06:30 12:00:00"));

    auto prepared = tool({"photo", "prepare", photos.string(), "--order", "date"});
    ASSERT_EQ(prepared.status, 0) << prepared.err;
    EXPECT_NE(prepared.out.find("1\tT__c\tlandscape\t212,84,600,600\n2\tT__a\tlandscape\t212,84,600,600\n3\tT__b\t"),
              std::string::npos) << prepared.out;
    auto rebuilt = tool({"croptable", "rebuild", photos.string()});  // keeps the order chosen
    EXPECT_NE(rebuilt.out.find("3 photos, by date taken\n1\tT__c\t"), std::string::npos) << rebuilt.out;

    const fs::path tpl = temp / "tpl";
    fs::create_directories(tpl);
    writeText(tpl / "ScreenSave.ini", "[CONFIG]\r\nBG_COUNT=1\r\n");
    writeBytes(tpl / "bg_1.jpg", greyJpeg(64, 48));
    ASSERT_EQ(tool({"template", "pack", tpl.string(), (temp / "Love.ef_").string()}).status, 0);
    auto made = tool({"album", "make", "--template", (temp / "Love.ef_").string(), "--photos", photos.string(),
                      "--order", "name", "--out", (temp / "Love.sc_").string()});
    ASSERT_EQ(made.status, 0) << made.err;
    rebuilt = tool({"croptable", "rebuild", photos.string()});
    EXPECT_NE(rebuilt.out.find("3 photos, by name\n1\tT__a\t"), std::string::npos) << rebuilt.out;

    auto bad = tool({"photo", "prepare", photos.string(), "--order", "month"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("--order must be name or date"), std::string::npos) << bad.err;
}

TEST(PhotoToolTest, ConvertPrintsRowsAndRefusesItsOwnSourceFolder) {
    TempDir temp;
    fs::create_directories(temp / "src");
    writePhoto(temp / "src" / "a.jpg", 1920, 1080);
    writePhoto(temp / "src" / "b.jpg", 500, 400);
    auto web = tool({"photo", "convert", (temp / "src").string(), (temp / "out").string(), "--mode", "web"});
    ASSERT_EQ(web.status, 0) << web.err;
    EXPECT_EQ(web.out, "1\ta.jpg\t1920 * 1080\t640 * 480\t√\n2\tb.jpg\t500 * 400\t\tX\n转换完成！\n");

    auto same = tool({"photo", "convert", (temp / "src").string(), (temp / "src").string()});
    EXPECT_EQ(same.status, 1);
    EXPECT_NE(same.err.find("输出目录不能与图片目录相同!"), std::string::npos) << same.err;
    auto bad = tool({"photo", "convert", (temp / "src").string(), (temp / "o2").string(), "--landscape-width", "20000"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("横向图片宽度不能大于10000"), std::string::npos) << bad.err;
}

TEST(PhotoToolTest, CaptionAsksBeforeReplacingAPictureOfAnotherSize) {
    TempDir temp;
    writePhoto(temp / "big.jpg", 1600, 1200);
    auto asked = tool({"photo", "caption", (temp / "big.jpg").string(), "--text", "春天"});
    EXPECT_EQ(asked.status, 1);
    int w = 0, h = 0;
    auto original = readBytes(temp / "big.jpg");
    ASSERT_TRUE(jpeg::readSize(original.data(), original.size(), w, h));
    EXPECT_EQ(w, 1600);

    auto saved = tool({"photo", "caption", (temp / "big.jpg").string(), "--text", "春天", "--out", (temp / "c").string()});
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_NE(saved.out.find("操作成功！"), std::string::npos);
    auto out = readBytes(temp / "c.jpg");
    ASSERT_TRUE(jpeg::readSize(out.data(), out.size(), w, h));
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
}

}  // namespace
}  // namespace kalimo::test
