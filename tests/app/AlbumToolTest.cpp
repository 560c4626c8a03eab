// kalimo-tool template pack -> album make -> album info / album extract, end to end.
#include "core/TextCodec.h"
#include "platform/JpegCodec.h"
#include "saver/Mp3Fixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kalimo::test {
namespace {

namespace fs = std::filesystem;
using ByteVec = std::vector<unsigned char>;

ByteVec picture(std::initializer_list<unsigned char> magic, const std::string& label) {
    ByteVec b(magic);
    for (unsigned char c : label) b.push_back(c);
    for (int i = 0; i < 300; ++i) b.push_back(static_cast<unsigned char>(i * 31 + label.size()));
    return b;
}

unsigned labelHash(const std::string& label) {
    unsigned h = 2166136261u;
    for (unsigned char c : label) h = (h ^ c) * 16777619u;
    return h;
}

void put32(ByteVec& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = static_cast<unsigned char>(v >> (8 * i));
}

// Real pictures that decode, told apart by their label.
ByteVec jpeg(const std::string& label) { return greyJpeg(16 + int(labelHash(label) % 997), 8); }
ByteVec bmp(const std::string& label) {
    const int width = 1 + int(labelHash(label) % 61), height = 2;
    const std::uint32_t rowBytes = (std::uint32_t(width) * 3 + 3) / 4 * 4;
    ByteVec b(54 + rowBytes * height, 0x80);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, std::uint32_t(b.size()));
    put32(b, 6, 0);
    put32(b, 10, 54);
    put32(b, 14, 40);
    put32(b, 18, std::uint32_t(width));
    put32(b, 22, std::uint32_t(height));
    put32(b, 26, 1 | (24u << 16));  // planes, bits per pixel
    put32(b, 30, 0);
    put32(b, 34, rowBytes * height);
    put32(b, 38, 2835);
    put32(b, 42, 2835);
    put32(b, 46, 0);
    put32(b, 50, 0);
    return b;
}
ByteVec gif(const std::string& label) {
    // One pixel, with the label in a comment block.
    ByteVec b = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0,
                 0x21, 0xF9, 4, 1, 0, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0};
    b.insert(b.end(), {0x21, 0xFE, static_cast<unsigned char>(label.size())});
    b.insert(b.end(), label.begin(), label.end());
    b.insert(b.end(), {0, 0x3B});
    return b;
}

RunResult tool(const std::vector<std::string>& args) { return runProgram(KALIMO_TOOL_BIN, args); }

struct Fixture {
    TempDir temp;
    fs::path templateDir = temp / "tpl";
    fs::path photoDir = temp / "photos";
    fs::path templateFile = temp / "Love.ef_";
    fs::path albumFile = temp / "Love.sc_";
    fs::path music = temp / "song.mp3";
    std::string script = utf8ToGb("[CONFIG]\r\nBG_COUNT=2\r\nANIMATION_COUNT=1\r\nFRAME_COUNT=1\r\n; 春天\r\n");
    std::string cropTable = "[PHOTO]\r\nCOUNT=2\r\n1_FILE=T__a\r\n1_SCALE=0\r\n1_SRC=212,84,600,600\r\n"
                            "2_FILE=T__b\r\n2_SCALE=1\r\n2_SRC=38,100,500,500\r\n";

    Fixture() {
        fs::create_directories(templateDir);
        fs::create_directories(photoDir);
        writeText(templateDir / "ScreenSave.ini", script);
        writeBytes(templateDir / "bg_1.jpg", jpeg("bg1"));
        writeBytes(templateDir / "BG_2.JPG", jpeg("bg2"));
        writeBytes(templateDir / "anim_1.gif", gif("anim1"));
        writeBytes(templateDir / "frame_1.bmp", bmp("frame1"));
        writeText(templateDir / "notes.txt", "not packed");
        writeText(photoDir / "Photo.ini", cropTable);
        writeBytes(photoDir / "T__a.jpg", jpeg("photo a"));
        writeBytes(photoDir / "T__b.jpg", jpeg("photo b"));
        writeBytes(music, picture({'I', 'D', '3'}, "song"));
    }
};

TEST(AlbumToolTest, PackMakeInfoExtractRoundTrip) {
    Fixture f;
    auto packed = tool({"template", "pack", f.templateDir.string(), f.templateFile.string()});
    ASSERT_EQ(packed.status, 0) << packed.err;
    EXPECT_NE(packed.out.find("2 backgrounds, 1 animations, 1 frames"), std::string::npos) << packed.out;

    auto templateInfo = tool({"album", "info", f.templateFile.string()});
    ASSERT_EQ(templateInfo.status, 0) << templateInfo.err;
    EXPECT_NE(templateInfo.out.find("valid template"), std::string::npos);

    auto made = tool({"album", "make", "--template", f.templateFile.string(), "--photos", f.photoDir.string(),
                      "--music", f.music.string(), "--out", f.albumFile.string()});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.out.find("相册制作成功"), std::string::npos);

    auto info = tool({"album", "info", f.albumFile.string()});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("valid album"), std::string::npos);
    EXPECT_NE(info.out.find("crop table"), std::string::npos);

    const fs::path out = f.temp / "out";
    auto extracted = tool({"album", "extract", f.albumFile.string(), out.string()});
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    EXPECT_EQ(readText(out / "ScreenSave.ini"), f.script);
    EXPECT_EQ(readText(out / "Photo.ini"), f.cropTable);
    EXPECT_EQ(readBytes(out / "bg_1.jpg"), jpeg("bg1"));
    EXPECT_EQ(readBytes(out / "bg_2.jpg"), jpeg("bg2"));
    EXPECT_EQ(readBytes(out / "anim_1.gif"), gif("anim1"));
    EXPECT_EQ(readBytes(out / "frame_1.bmp"), bmp("frame1"));
    EXPECT_EQ(readBytes(out / "photo_1.jpg"), jpeg("photo a"));
    EXPECT_EQ(readBytes(out / "photo_2.jpg"), jpeg("photo b"));
    EXPECT_EQ(readBytes(out / "music.mp3"), readBytes(f.music));

    // The extracted template pieces pack into the same template again.
    fs::remove(out / "Photo.ini");
    auto repacked = tool({"template", "pack", out.string(), (f.temp / "again.ef_").string()});
    ASSERT_EQ(repacked.status, 0) << repacked.err;
    EXPECT_EQ(readBytes(f.temp / "again.ef_"), readBytes(f.templateFile));
}

TEST(AlbumToolTest, CaptionsGoIntoTheStoredCropTable) {
    Fixture f;
    ASSERT_EQ(tool({"template", "pack", f.templateDir.string(), f.templateFile.string()}).status, 0);
    writeText(f.temp / "captions.ini", utf8ToGb("[CONTENTS]\r\nCONTENTS_1=\r\nCONTENTS_2=宋体,30,400,0,0,0,0,10,255,你好\r\n"));
    auto made = tool({"album", "make", "--template", f.templateFile.string(), "--photos", f.photoDir.string(),
                      "--captions", (f.temp / "captions.ini").string(), "--out", f.albumFile.string()});
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_EQ(tool({"album", "extract", f.albumFile.string(), (f.temp / "x").string()}).status, 0);
    const std::string table = gbToUtf8(readText(f.temp / "x" / "Photo.ini"));
    EXPECT_NE(table.find("CONTENTS_1=宋体,30,400,0,0,0,0,10,255,你好"), std::string::npos) << table;
    EXPECT_EQ(table.find("CONTENTS_2"), std::string::npos);
    EXPECT_FALSE(fs::exists(f.temp / "x" / "music.mp3"));
}

// The window's twin: with --check-music the song is tried by the program's own check process, and
// the make waits for its final answer: a song that plays goes in, one that does not is refused
// with the window's message; the exchange file does not stay.
TEST(AlbumToolTest, CheckMusicTakesAPlayableSongAndRefusesABadOne) {
    Fixture f;
    ASSERT_EQ(tool({"template", "pack", f.templateDir.string(), f.templateFile.string()}).status, 0);
    const fs::path home = f.temp / "home";
    const fs::path good = makeMp3(f.temp.path(), "good.mp3", {.seconds = 1.0});
    writeText(f.temp / "bad.mp3", std::string(5000, 'x'));
    struct Case {
        fs::path song;
        const char* name;
        int status;
    } cases[] = {{good, "Good", 0}, {f.temp / "bad.mp3", "Bad", 1}};
    for (const auto& c : cases) {
        const auto r = runProgram(KALIMO_TOOL_BIN,
                                  {"album", "make", "--name", c.name, "--template", f.templateFile.string(), "--photos",
                                   f.photoDir.string(), "--music", c.song.string(), "--check-music"},
                                  {"KALIMO_HOME=" + home.string()});
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        const fs::path album = home / "Data" / "屏保相册" / (std::string(c.name) + ".sc_");
        EXPECT_EQ(fs::exists(album), c.status == 0) << c.name;
        if (c.status != 0) {
            EXPECT_NE(r.err.find("该MP3文件格式错误，请选择其它歌曲！"), std::string::npos) << r.err;
        }
        EXPECT_FALSE(fs::exists(home / "TmpCheck1.tmp")) << c.name;
    }
}

// A container whose directories check out can still hold a picture the show cannot decode: info
// decodes every picture it lists and says which one fails.
TEST(AlbumToolTest, InfoDecodesThePicturesItLists) {
    Fixture f;
    // A background with real picture data to damage.
    std::vector<std::uint8_t> noise(256 * 192 * 3);
    std::uint32_t seed = 5;
    for (auto& b : noise) b = std::uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
    std::vector<std::uint8_t> bg;
    ASSERT_TRUE(jpeg::encode(noise.data(), 256, 192, 256 * 3, jpeg::PixelOrder::Rgb, 90, bg));
    writeBytes(f.templateDir / "bg_1.jpg", ByteVec(bg.begin(), bg.end()));
    ASSERT_EQ(tool({"template", "pack", f.templateDir.string(), f.templateFile.string()}).status, 0);
    ASSERT_EQ(tool({"album", "make", "--template", f.templateFile.string(), "--photos", f.photoDir.string(), "--out",
                    f.albumFile.string()})
                  .status,
              0);
    auto good = tool({"album", "info", f.albumFile.string()});
    EXPECT_EQ(good.status, 0) << good.err;
    EXPECT_NE(good.out.find("6 pictures decoded"), std::string::npos) << good.out;

    auto album = readBytes(f.albumFile);
    const auto at = std::search(album.begin(), album.end(), bg.begin(), bg.end());
    ASSERT_NE(at, album.end());
    const std::size_t middle = std::size_t(at - album.begin()) + bg.size() / 2;
    // Flipped bytes with a stray end-of-picture marker among them: the data ends mid-picture.
    for (std::size_t i = 0; i < 200; ++i) album[middle + i] ^= 0x55;
    album[middle + 100] = 0xFF;
    album[middle + 101] = 0xD9;
    writeBytes(f.temp / "flipped.sc_", album);
    auto info = tool({"album", "info", (f.temp / "flipped.sc_").string()});
    EXPECT_EQ(info.status, 1);
    EXPECT_NE(info.err.find("cannot decode background 1: "), std::string::npos) << info.err;
}

TEST(AlbumToolTest, BadInputsFailWithOneLineReasons) {
    Fixture f;
    ASSERT_EQ(tool({"template", "pack", f.templateDir.string(), f.templateFile.string()}).status, 0);
    ASSERT_EQ(tool({"album", "make", "--template", f.templateFile.string(), "--photos", f.photoDir.string(), "--out",
                    f.albumFile.string()})
                  .status,
              0);

    auto damaged = readBytes(f.albumFile);
    damaged[2000] ^= 0xFF;  // inside the template directory
    writeBytes(f.temp / "damaged.sc_", damaged);
    auto info = tool({"album", "info", (f.temp / "damaged.sc_").string()});
    EXPECT_NE(info.status, 0);
    EXPECT_NE(info.err.find("template directory check value does not match"), std::string::npos) << info.err;
    EXPECT_EQ(std::count(info.err.begin(), info.err.end(), '\n'), 1);
    EXPECT_NE(tool({"album", "extract", (f.temp / "damaged.sc_").string(), (f.temp / "d").string()}).status, 0);
    EXPECT_FALSE(fs::exists(f.temp / "d"));

    auto truncated = readBytes(f.albumFile);
    truncated.resize(truncated.size() - 1);
    writeBytes(f.temp / "short.sc_", truncated);
    EXPECT_NE(tool({"album", "info", (f.temp / "short.sc_").string()}).status, 0);

    // A damaged template is refused with the album maker's message; nothing is written.
    writeBytes(f.temp / "bad.ef_", damaged);
    auto made = tool({"album", "make", "--template", (f.temp / "bad.ef_").string(), "--photos", f.photoDir.string(),
                      "--out", (f.temp / "new.sc_").string()});
    EXPECT_NE(made.status, 0);
    EXPECT_NE(made.err.find("相册模板格式错误, 操作失败!"), std::string::npos) << made.err;
    EXPECT_FALSE(fs::exists(f.temp / "new.sc_"));

    // A gap in the numbering is an error, not a silently shorter template.
    writeBytes(f.templateDir / "frame_3.bmp", bmp("frame3"));
    auto gap = tool({"template", "pack", f.templateDir.string(), (f.temp / "gap.ef_").string()});
    EXPECT_NE(gap.status, 0);
    EXPECT_NE(gap.err.find("missing frame_2"), std::string::npos) << gap.err;
    EXPECT_FALSE(fs::exists(f.temp / "gap.ef_"));
}

TEST(AlbumToolTest, PicturesThatDoNotDecodeAreRefusedByName) {
    // A camera file cut short keeps the size in its header; only a full decode finds it out.
    ByteVec cut = greyJpeg(1024, 768);
    cut.resize(cut.size() / 2);
    ByteVec cutGif = gif("anim1");
    cutGif.resize(19);  // the header and colours, no picture

    {
        Fixture f;
        writeBytes(f.templateDir / "BG_2.JPG", cut);
        auto packed = tool({"template", "pack", f.templateDir.string(), f.templateFile.string()});
        EXPECT_EQ(packed.status, 1);
        EXPECT_NE(packed.err.find("BG_2.JPG does not decode"), std::string::npos) << packed.err;
        EXPECT_FALSE(fs::exists(f.templateFile));
    }
    {
        Fixture f;
        writeBytes(f.templateDir / "anim_1.gif", cutGif);
        auto packed = tool({"template", "pack", f.templateDir.string(), f.templateFile.string()});
        EXPECT_EQ(packed.status, 1);
        EXPECT_NE(packed.err.find("anim_1.gif does not decode"), std::string::npos) << packed.err;
    }
    {
        Fixture f;
        ASSERT_EQ(tool({"template", "pack", f.templateDir.string(), f.templateFile.string()}).status, 0);
        writeBytes(f.photoDir / "T__b.jpg", cut);
        auto made = tool({"album", "make", "--template", f.templateFile.string(), "--photos", f.photoDir.string(),
                          "--out", f.albumFile.string()});
        EXPECT_EQ(made.status, 1);
        EXPECT_NE(made.err.find("T__b.jpg"), std::string::npos) << made.err;
        EXPECT_FALSE(fs::exists(f.albumFile));

        // The table lists only photos that decode completely, so the next make works.
        writeBytes(f.photoDir / "T__a.jpg", greyJpeg(1024, 768));
        auto rebuilt = tool({"croptable", "rebuild", f.photoDir.string()});
        ASSERT_EQ(rebuilt.status, 0) << rebuilt.err;
        EXPECT_NE(rebuilt.out.find("1 photos"), std::string::npos) << rebuilt.out;
        EXPECT_EQ(rebuilt.out.find("T__b"), std::string::npos) << rebuilt.out;
        made = tool({"album", "make", "--template", f.templateFile.string(), "--photos", f.photoDir.string(),
                     "--out", f.albumFile.string()});
        EXPECT_EQ(made.status, 0) << made.err;
    }
}

}  // namespace
}  // namespace kalimo::test
