#include "formats/PhotoCropTable.h"

#include "core/TextCodec.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kalimo {
namespace {
namespace fs = std::filesystem;
using test::TempDir;
using test::greyJpeg;

const std::vector<unsigned char>& landscape() {
    static const auto bytes = greyJpeg(1024, 768);
    return bytes;
}
const std::vector<unsigned char>& portrait() {
    static const auto bytes = greyJpeg(576, 768);
    return bytes;
}

// The written table as key → value (UTF-8), read back independently of the reader under test.
std::map<std::string, std::string> tableKeys(const fs::path& file) {
    std::map<std::string, std::string> keys;
    std::string text = gbToUtf8(test::readText(file));
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (auto eq = line.find('='); eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
        pos = end + 2;
    }
    return keys;
}

TEST(PhotoCropTableTest, ReadingAppliesDefaults) {
    std::string stored = utf8ToGb(
        "[PHOTO]\r\nCOUNT=5\r\n1_FILE=T__a\r\n1_SCALE=0\r\n1_SRC=10,20,300,300\r\n"
        "2_FILE=T__照片\r\n2_SCALE=1\r\n"                       // no crop: portrait default
        "3_FILE=T__c\r\n3_SCALE=0\r\n3_SRC=5,5,0,0\r\n"          // width 0: landscape default
        "4_FILE=T__d\r\n4_SCALE=2\r\n4_SRC=38.132.500.500\r\n"   // any other scale is portrait
        "[CONTENTS]\r\nCONTENTS_1=宋体,24,400,0,0,0,0,10,255,Hi\r\nCONTENTS_3=x,1,1,1,1,1,1,1,1,Third\r\n");
    PhotoCropTable t = PhotoCropTable::parse(stored);
    ASSERT_EQ(t.count, 5);
    EXPECT_EQ(t.entries[0].file, "T__a");
    EXPECT_EQ(t.entries[0].src, (Rect16{10, 20, 300, 300}));
    EXPECT_EQ(t.entries[1].file, "T__照片");
    EXPECT_EQ(t.entries[1].scale, 1);
    EXPECT_EQ(t.entries[1].src, kLoadPortraitCrop);
    EXPECT_EQ(t.entries[2].src, kLoadLandscapeCrop);
    EXPECT_EQ(t.entries[3].scale, 1);
    EXPECT_EQ(t.entries[3].src, (Rect16{38, 132, 500, 500}));
    EXPECT_EQ(t.entries[4].file, "");  // listed but missing: defaults
    EXPECT_EQ(t.entries[4].src, kLoadLandscapeCrop);

    auto model = std::make_unique<SceneModel>();
    model->photos[7].used = true;
    applyCropTable(t, *model);
    EXPECT_EQ(model->photoCount, 5);
    EXPECT_EQ(model->photos[3].scale, 1);
    EXPECT_EQ(model->photos[0].src, (Rect16{10, 20, 300, 300}));
    EXPECT_FALSE(model->photos[7].used);

    // Captions: empty lines are skipped, the cursor follows.
    int cursor = 0;
    CaptionLine line;
    ASSERT_TRUE(nextCaption(t, cursor, line));
    EXPECT_EQ(cursor, 1);
    EXPECT_EQ(line.faceName, "宋体");
    EXPECT_EQ(line.text, "Hi");
    ASSERT_TRUE(nextCaption(t, cursor, line));
    EXPECT_EQ(cursor, 3);
    EXPECT_EQ(line.text, "Third");
    EXPECT_FALSE(nextCaption(t, cursor, line));
    EXPECT_EQ(cursor, 3);
    EXPECT_EQ(line.text, "Third");
}

TEST(PhotoCropTableTest, CountIsClamped) {
    struct Case {
        const char* count;
        int expected;
    };
    const Case cases[] = {{"99", 50}, {"-1", 0}, {"99999999999999", 50}, {"abc", 0}, {"50", 50}};
    for (const auto& c : cases)
        EXPECT_EQ(PhotoCropTable::parse(std::string("[PHOTO]\nCOUNT=") + c.count).count, c.expected) << c.count;
    EXPECT_EQ(PhotoCropTable::parse("").count, 0);
    TempDir dir;
    EXPECT_EQ(PhotoCropTable::load(dir / "missing.ini").count, 0);
}

TEST(PhotoCropTableTest, RebuildListsOnlyConvertedPhotosOfTheRightSize) {
    TempDir dir;
    test::writeBytes(dir / "IMG1.jpg", landscape());
    test::writeBytes(dir / "T__IMG1.jpg", landscape());
    test::writeBytes(dir / "t__b.JPG", portrait());              // any letter case
    test::writeBytes(dir / "T__short.jpg", greyJpeg(1024, 767));  // wrong size
    test::writeBytes(dir / "T__wide.jpg", greyJpeg(1366, 768));
    auto damaged = landscape();
    damaged.resize(20);  // ends before the size is given
    test::writeBytes(dir / "T__damaged.jpg", damaged);
    auto cut = landscape();
    cut.resize(cut.size() / 2);  // the size is there, half the picture is not
    test::writeBytes(dir / "T__cut.jpg", cut);
    test::writeText(dir / "T__text.jpg", "not a picture");
    test::writeBytes(dir / "T__IMG1.png", landscape());
    fs::create_directory(dir / "T__folder.jpg");
    test::writeBytes(dir / "T__folder.jpg" / "T__inner.jpg", landscape());
    fs::create_symlink(dir / "T__IMG1.jpg", dir / "T__link.jpg");
    test::writeText(dir / kCropTableTempFile, "[PHOTO]\r\nCOUNT=0\r\n");  // left by an older run

    RebuildResult r = rebuildCropTable(dir.path());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.count, 2);
    auto keys = tableKeys(dir / kCropTableFile);
    EXPECT_EQ(keys, (std::map<std::string, std::string>{
                        {"COUNT", "2"},
                        {"1_FILE", "T__IMG1"}, {"1_SCALE", "0"}, {"1_SRC", "212,84,600,600"},
                        {"2_FILE", "t__b"}, {"2_SCALE", "1"}, {"2_SRC", "38,100,500,500"},
                    }));
    EXPECT_FALSE(fs::exists(dir / kCropTableTempFile));
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST(PhotoCropTableTest, RebuildKeepsCropsUnlessTheOrientationChanged) {
    TempDir dir;
    test::writeBytes(dir / "T__a.jpg", landscape());
    test::writeBytes(dir / "T__b.jpg", landscape());
    test::writeBytes(dir / "T__c.jpg", portrait());
    ASSERT_TRUE(rebuildCropTable(dir.path()).ok);
    ASSERT_TRUE(setPhotoCrop(dir.path(), 1, "T__a", 0, Rect16{100, 50, 400, 400}));
    ASSERT_TRUE(setPhotoCrop(dir.path(), 2, "T__b", 0, Rect16{3, 3, 200, 200}));
    ASSERT_TRUE(setPhotoCrop(dir.path(), 3, "T__c", 1, Rect16{38, 267, 500, 500}));
    EXPECT_FALSE(setPhotoCrop(dir.path(), 51, "T__x", 0, Rect16{}));

    // T__b turns portrait; T__0 comes first in name order; T__c keeps its crop.
    test::writeBytes(dir / "T__b.jpg", portrait());
    test::writeBytes(dir / "T__0.jpg", landscape());
    RebuildResult r = rebuildCropTable(dir.path());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.count, 4);
    auto keys = tableKeys(dir / kCropTableFile);
    EXPECT_EQ(keys["1_FILE"], "T__0");
    EXPECT_EQ(keys["1_SRC"], "212,84,600,600");
    EXPECT_EQ(keys["2_FILE"], "T__a");
    EXPECT_EQ(keys["2_SRC"], "100,50,400,400");
    EXPECT_EQ(keys["3_FILE"], "T__b");
    EXPECT_EQ(keys["3_SCALE"], "1");
    EXPECT_EQ(keys["3_SRC"], "38,100,500,500");
    EXPECT_EQ(keys["4_FILE"], "T__c");
    EXPECT_EQ(keys["4_SRC"], "38,267,500,500");
    // The user's photo folder holds the photos and the table, and nothing else: no temporary, no
    // lock file.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"T__0.jpg", "T__a.jpg", "T__b.jpg", "T__c.jpg", kCropTableFile}));

    PhotoCropTable t = PhotoCropTable::load(dir / kCropTableFile);
    EXPECT_EQ(t.count, 4);
    EXPECT_EQ(t.entries[1].src, (Rect16{100, 50, 400, 400}));
}

TEST(PhotoCropTableTest, RebuildTakesTheFirstFiftyInNameOrder) {
    TempDir dir;
    for (int i = 59; i >= 0; --i) {
        char name[32];
        std::snprintf(name, sizeof name, "T__%02d.jpg", i);
        test::writeBytes(dir / name, i % 7 == 0 ? portrait() : landscape());
    }
    RebuildResult r = rebuildCropTable(dir.path());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.count, 50);
    PhotoCropTable t = PhotoCropTable::load(dir / kCropTableFile);
    ASSERT_EQ(t.count, 50);
    for (int i = 0; i < 50; ++i) {
        char stem[32];
        std::snprintf(stem, sizeof stem, "T__%02d", i);
        EXPECT_EQ(t.entries[std::size_t(i)].file, stem);
        EXPECT_EQ(t.entries[std::size_t(i)].scale, i % 7 == 0 ? 1 : 0) << stem;
    }
}

TEST(PhotoCropTableTest, RebuildSortsByStoredBytesAndKeepsChineseNames) {
    TempDir dir;
    // In GB18030 "照" (D5 D5) sorts after "一" (D2 BB); in UTF-8 it would sort first.
    test::writeBytes(dir / "T__照.jpg", landscape());
    test::writeBytes(dir / "T__一.jpg", landscape());
    test::writeBytes(dir / "T__Z.jpg", landscape());
    ASSERT_TRUE(rebuildCropTable(dir.path()).ok);
    PhotoCropTable t = PhotoCropTable::load(dir / kCropTableFile);
    ASSERT_EQ(t.count, 3);
    EXPECT_EQ(t.entries[0].file, "T__Z");
    EXPECT_EQ(t.entries[1].file, "T__一");
    EXPECT_EQ(t.entries[2].file, "T__照");
}

TEST(PhotoCropTableTest, RebuildOfAMissingDirectoryFails) {
    TempDir dir;
    RebuildResult r = rebuildCropTable(dir / "nope");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
    EXPECT_FALSE(fs::exists(dir / "nope"));
}

TEST(PhotoCropTableTest, ToolRebuildsTheTable) {
    TempDir dir;
    test::writeBytes(dir / "T__x.jpg", portrait());
    auto run = test::runProgram(KALIMO_TOOL_BIN, {"croptable", "rebuild", dir.path().string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("1 photos"), std::string::npos) << run.out;
    EXPECT_EQ(tableKeys(dir / kCropTableFile)["1_SRC"], "38,100,500,500");
    auto bad = test::runProgram(KALIMO_TOOL_BIN, {"croptable", "rebuild"});
    EXPECT_EQ(bad.status, 2);
}

// Cameras write ".JPG"; the table keeps names without the extension, so a reader must find the
// photo whatever the letter case of its extension.
TEST(PhotoCropTableTest, EntryPhotoIsFoundWhateverTheCaseOfItsExtension) {
    TempDir dir;
    test::writeText(dir / "T__a.JPG", "a");
    test::writeText(dir / "T__b.jpg", "b");
    test::writeText(dir / "T__b.Jpg", "b2");
    fs::create_directory(dir / "T__c.jPg");
    EXPECT_EQ(cropEntryPhoto(dir.path(), "T__a"), dir / "T__a.JPG");
    EXPECT_EQ(cropEntryPhoto(dir.path(), "T__b"), dir / "T__b.jpg");
    EXPECT_EQ(cropEntryPhoto(dir.path(), "T__c"), dir / "T__c.jpg") << "a folder is no photo";
    EXPECT_EQ(cropEntryPhoto(dir.path(), "T__A"), dir / "T__A.jpg") << "only the extension's case is free";
}

}  // namespace
}  // namespace kalimo
