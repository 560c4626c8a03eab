#include "formats/AlbumWriter.h"

#include "AlbumFixture.h"
#include "core/ConfigStore.h"
#include "core/TextCodec.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace kalimo {
namespace {

namespace fs = std::filesystem;
using namespace container;
using test::bytesOf;
using test::fakeJpeg;
using test::TempDir;

std::string textOf(std::span<const std::uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

void writeFile(const fs::path& file, const Bytes& bytes) { test::writeBytes(file, std::vector<unsigned char>(bytes.begin(), bytes.end())); }

// A photo directory with `listed` crop-table entries of which the first `present` files exist.
struct PhotoDir {
    TempDir temp;
    fs::path dir = temp / "photos";
    fs::path templateFile = temp / "Love.ef_";

    explicit PhotoDir(int listed, int present = -1, std::string extra = {}) {
        fs::create_directory(dir);
        writeFile(templateFile, test::makeTemplate());
        if (present < 0) present = listed;
        std::string ini = "[PHOTO]\r\nCOUNT=" + std::to_string(listed) + "\r\n";
        for (int i = 1; i <= listed; ++i) {
            const std::string name = "T__p" + std::to_string(100 + i);
            ini += std::to_string(i) + "_FILE=" + name + "\r\n" + std::to_string(i) + "_SCALE=0\r\n" +
                   std::to_string(i) + "_SRC=212,84,600,600\r\n";
            if (i <= present) writeFile(dir / (name + ".jpg"), test::photoJpeg(name));
        }
        test::writeText(dir / "Photo.ini", ini + extra);
    }
    AlbumMakeRequest request(const std::string& out = "out.sc_") const {
        AlbumMakeRequest r;
        r.templateFile = templateFile;
        r.photoDir = dir;
        r.outputFile = temp / out;
        return r;
    }
};

TEST(AlbumWriterTest, MakesAVerifiableAlbumInCropTableOrder) {
    PhotoDir p(3);
    auto request = p.request();
    request.musicFile = p.temp / "song.mp3";
    test::writeText(request.musicFile, "ID3 song bytes");
    const AlbumMakeResult result = makeAlbum(request);
    ASSERT_TRUE(result.ok()) << result.message << " " << result.detail;
    EXPECT_EQ(result.message, "相册制作成功, 请在屏保主界面选择文件预览!");
    EXPECT_EQ(result.entryCount, 5u);

    std::string error;
    auto album = AlbumContainer::load(request.outputFile, ContainerType::Album, &error);
    ASSERT_TRUE(album) << error;
    const auto& entries = album->albumEntries();
    ASSERT_EQ(entries.size(), 5u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(entries[i].kind, 137);
        EXPECT_EQ(entries[i].tag, 137 + i);
        EXPECT_EQ(Bytes(album->itemBytes(entries[i]).begin(), album->itemBytes(entries[i]).end()),
                  test::photoJpeg("T__p" + std::to_string(101 + i)));
    }
    EXPECT_EQ(entries[3].kind, 138);
    EXPECT_EQ(entries[4].kind, 139);
    EXPECT_EQ(entries[0].offset, album->templatePartEnd() + kAlbumDirSize);  // items back to back from 0
    EXPECT_EQ(entries[4].offset + entries[4].length, album->bytes().size());
    // Without captions and with every photo stored, the crop table is stored exactly as it was.
    EXPECT_EQ(textOf(*album->cropTable()), test::readText(p.dir / "Photo.ini"));
    EXPECT_EQ(textOf(*album->music()), "ID3 song bytes");
}

TEST(AlbumWriterTest, AlbumUsedAsTemplateLosesItsOldAlbumPart) {
    PhotoDir p(5);
    ASSERT_TRUE(makeAlbum(p.request("first.sc_")).ok());
    const auto raw = test::readBytes(p.temp / "first.sc_");
    const Bytes first(raw.begin(), raw.end());
    PhotoDir q(1);
    auto request = q.request();
    request.templateFile = p.temp / "first.sc_";
    ASSERT_TRUE(makeAlbum(request).ok());
    auto album = AlbumContainer::load(request.outputFile, ContainerType::Album);
    ASSERT_TRUE(album);
    const std::size_t end = album->templatePartEnd();
    EXPECT_EQ(end, test::albumDirOf(first));
    EXPECT_EQ(album->albumEntries().size(), 2u);
    EXPECT_EQ(album->bytes().size(), end + kAlbumDirSize + album->albumEntries()[0].length +
                                         album->albumEntries()[1].length);
    // The template part is carried over unchanged apart from the album fields of the header.
    for (std::size_t at = kHeaderCheckAt + 2; at < end; ++at) ASSERT_EQ(album->bytes()[at], first[at]) << at;
}

TEST(AlbumWriterTest, PhotoCountRules) {
    struct Case {
        int listed, present;
        std::size_t photos, entries;
    };
    // 50 photos: 51 entries (52 with music, below); 60 listed: the first 50 are taken.
    for (const Case c : {Case{50, 50, 50, 51}, Case{60, 60, 50, 51}}) {
        PhotoDir p(c.listed, c.present);
        const auto result = makeAlbum(p.request());
        ASSERT_TRUE(result.ok()) << result.message;
        EXPECT_EQ(result.photoCount, c.photos);
        EXPECT_EQ(result.entryCount, c.entries);
    }
    PhotoDir p(50);
    auto request = p.request();
    request.musicFile = p.temp / "m.mp3";
    test::writeText(request.musicFile, "ID3");
    EXPECT_EQ(makeAlbum(request).entryCount, 52u);
}

TEST(AlbumWriterTest, EmptyFileEntryEndsTheListAndCountFollowsTheStoredPhotos) {
    PhotoDir p(4, 4, "");
    // Empty the third entry's name.
    std::string ini = test::readText(p.dir / "Photo.ini");
    ini.replace(ini.find("3_FILE=T__p103"), 14, "3_FILE=");
    test::writeText(p.dir / "Photo.ini", ini);
    const auto result = makeAlbum(p.request());
    ASSERT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(result.photoCount, 2u);
    auto album = AlbumContainer::load(p.temp / "out.sc_", ContainerType::Album);
    ASSERT_TRUE(album);
    const IniDocument stored = parseIniBytes(textOf(*album->cropTable()));
    EXPECT_EQ(stored.get("PHOTO", "COUNT"), "2");
    EXPECT_EQ(stored.get("PHOTO", "2_FILE"), "T__p102");
}

TEST(AlbumWriterTest, CaptionLinesAreMergedAndRenumbered) {
    PhotoDir p(2);
    auto request = p.request();
    request.captionFile = p.temp / "captions.ini";
    // GB18030 on disk, like every INI file.
    test::writeText(request.captionFile,
                    utf8ToGb("[CONTENTS]\r\nCONTENTS_1=宋体,30,400,0,0,0,0,10,255,第一行\r\nCONTENTS_2=\r\n"
                             "CONTENTS_3=宋体,30,400,0,0,0,0,10,255,第三行\r\nCONTENTS_21=ignored\r\n"));
    ASSERT_TRUE(makeAlbum(request).ok());
    auto album = AlbumContainer::load(request.outputFile, ContainerType::Album);
    ASSERT_TRUE(album);
    const IniDocument stored = parseIniBytes(textOf(*album->cropTable()));
    EXPECT_EQ(stored.get("CONTENTS", "CONTENTS_1"), "宋体,30,400,0,0,0,0,10,255,第一行");
    EXPECT_EQ(stored.get("CONTENTS", "CONTENTS_2"), "宋体,30,400,0,0,0,0,10,255,第三行");
    EXPECT_FALSE(stored.get("CONTENTS", "CONTENTS_3"));
    EXPECT_EQ(stored.get("PHOTO", "2_FILE"), "T__p102");
    // Stored scrambled: the raw item is not the plain text.
    EXPECT_EQ(textOf(album->itemBytes(*album->findLast(ItemKind::CropTable))).find("[PHOTO]"), std::string::npos);
}

TEST(AlbumWriterTest, FailuresWriteNothingAndSayWhy) {
    struct Case {
        const char* name;
        std::function<void(PhotoDir&, AlbumMakeRequest&)> setUp;
        AlbumMakeError error;
        std::string messageStart;
    };
    const Case cases[] = {
        {"no template", [](PhotoDir&, AlbumMakeRequest& r) { r.templateFile = r.photoDir / "none.ef_"; },
         AlbumMakeError::NoTemplate, "请选择相册模板文件！"},
        {"damaged template",
         [](PhotoDir& p, AlbumMakeRequest&) {
             Bytes t = test::makeTemplate();
             t[2000] ^= 1;
             writeFile(p.templateFile, t);
         },
         AlbumMakeError::BadTemplate, "相册模板格式错误, 操作失败!"},
        {"count 0", [](PhotoDir& p, AlbumMakeRequest&) { test::writeText(p.dir / "Photo.ini", "[PHOTO]\r\nCOUNT=0\r\n"); },
         AlbumMakeError::NoPhotos, "相片目录可用图片总数为0, 操作失败!"},
        {"no crop table", [](PhotoDir& p, AlbumMakeRequest&) { fs::remove(p.dir / "Photo.ini"); },
         AlbumMakeError::NoPhotos, "相片目录可用图片总数为0, 操作失败!"},
        {"first name empty",
         [](PhotoDir& p, AlbumMakeRequest&) { test::writeText(p.dir / "Photo.ini", "[PHOTO]\r\nCOUNT=2\r\n1_FILE=\r\n"); },
         AlbumMakeError::NoPhotos, "相片目录可用图片总数为0, 操作失败!"},
        {"photo missing", [](PhotoDir& p, AlbumMakeRequest&) { fs::remove(p.dir / "T__p102.jpg"); },
         AlbumMakeError::BadCropTable, "配置文件中数据错误，请重新生成配置!  "},
        {"name leaves the folder",
         [](PhotoDir& p, AlbumMakeRequest&) {
             test::writeText(p.dir / "Photo.ini", "[PHOTO]\r\nCOUNT=1\r\n1_FILE=../Love\r\n");
         },
         AlbumMakeError::BadCropTable, "配置文件中数据错误，请重新生成配置!  "},
        {"photo dir missing", [](PhotoDir&, AlbumMakeRequest& r) { r.photoDir /= "nothing"; }, AlbumMakeError::NoPhotoDir,
         ""},
        {"music missing", [](PhotoDir& p, AlbumMakeRequest& r) { r.musicFile = p.temp / "none.mp3"; },
         AlbumMakeError::NoMusic, "请选择MP3文件！"},
        {"photo cut short",
         [](PhotoDir& p, AlbumMakeRequest&) {
             auto cut = test::greyJpeg(1024, 768);
             cut.resize(cut.size() / 2);
             test::writeBytes(p.dir / "T__p102.jpg", cut);
         },
         AlbumMakeError::BadPhoto, "相片文件已损坏, 无法解码: " },
        {"photo over 40 MiB",
         [](PhotoDir& p, AlbumMakeRequest&) { fs::resize_file(p.dir / "T__p101.jpg", kMaxItemBytes + 1); },
         AlbumMakeError::TooLarge, "文件太大"},
    };
    for (const auto& c : cases) {
        PhotoDir p(2);
        auto request = p.request();
        c.setUp(p, request);
        const auto result = makeAlbum(request);
        EXPECT_EQ(result.error, c.error) << c.name << ": " << result.message;
        EXPECT_EQ(result.message.rfind(c.messageStart, 0), 0u) << c.name << ": " << result.message;
        EXPECT_FALSE(fs::exists(request.outputFile)) << c.name;
        if (c.error == AlbumMakeError::BadPhoto) {
            EXPECT_NE(result.message.find("T__p102.jpg"), std::string::npos) << result.message;
            EXPECT_EQ(makeNetworkAlbum(p.request("out.nsc_")).error, AlbumMakeError::BadPhoto);
        }
    }
}

TEST(AlbumWriterTest, FailedMakeKeepsTheOldAlbum) {
    PhotoDir p(2);
    ASSERT_TRUE(makeAlbum(p.request()).ok());
    const auto before = test::readBytes(p.temp / "out.sc_");
    fs::remove(p.dir / "T__p101.jpg");
    EXPECT_FALSE(makeAlbum(p.request()).ok());
    EXPECT_EQ(test::readBytes(p.temp / "out.sc_"), before);
}

TEST(AlbumWriterTest, NetworkAlbum) {
    for (const auto& [musicName, expectedKind] :
         {std::pair<std::string, int>{"song.MP3", 203}, {"song.wav", 204}, {"song.ogg", 0}}) {
        PhotoDir p(2);
        // A network template's checks are not required.
        Bytes t = test::makeTemplate();
        t[1200] ^= 1;
        writeFile(p.templateFile, t);
        auto request = p.request("out.nsc_");
        request.musicFile = p.temp / musicName;
        test::writeText(request.musicFile, "sound");
        const auto result = makeNetworkAlbum(request);
        ASSERT_TRUE(result.ok()) << result.message;
        EXPECT_EQ(result.message, "相册制作成功!");
        std::string error;
        auto album = AlbumContainer::load(request.outputFile, ContainerType::NetworkAlbum, &error);
        ASSERT_TRUE(album) << error;
        const auto& e = album->albumEntries();
        ASSERT_EQ(e.size(), expectedKind ? 4u : 3u) << musicName;
        EXPECT_EQ(e[0].kind, 201);
        EXPECT_EQ(e[1].tag, 102);
        EXPECT_EQ(e[2].kind, 202);
        EXPECT_EQ(textOf(album->itemBytes(e[2])), test::readText(p.dir / "Photo.ini"));  // plain
        if (expectedKind) {
            EXPECT_EQ(e[3].kind, expectedKind);
        }
    }
}

}  // namespace
}  // namespace kalimo
