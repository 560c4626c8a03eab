#include "tools/AlbumPhotoProcessing.h"

#include "PhotoFixtures.h"
#include "platform/JpegCodec.h"
#include "platform/JpegSize.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

namespace kalimo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

void writePhoto(const fs::path& file, int w, int h, int orientation = 1) {
    auto jpg = test::toJpeg(test::storedForm(test::quadrants(w, h), orientation), 85);
    if (orientation != 1) jpg = test::withOrientation(jpg, orientation);
    test::writeBytes(file, std::vector<unsigned char>(jpg.begin(), jpg.end()));
}

std::optional<platform::ImageSize> sizeOf(const fs::path& file) { return platform::jpegSize(file); }

TEST(AlbumPhotoProcessing, CameraFolderBecomesAlbumPhotosAndACropTable) {
    TempDir dir;
    writePhoto(dir / "IMG_0001.JPG", 1600, 1200);
    writePhoto(dir / "IMG_0002.jpg", 1200, 1600);
    writePhoto(dir / "IMG_0003.JPG", 1200, 1600, 6);  // stored landscape, tagged: a portrait upright
    writePhoto(dir / "small.jpg", 800, 600);
    writePhoto(dir / "T__ready.jpg", 1024, 768);
    writePhoto(dir / "T__big.jpg", 2048, 1536);        // a T__ name is not enough to be ready
    test::writeText(dir / "notes.txt", "x");
    test::writeText(dir / "IMG_0001.bmp", "the user's own file");  // once the work file's name
    fs::create_directory(dir / "sub.jpg");

    std::vector<PhotoRow> rows;
    const AlbumPhotoReport report = prepareAlbumPhotos(dir.path(), &rows);
    ASSERT_TRUE(report.ok) << report.message;
    EXPECT_EQ(report.ready, 1);
    EXPECT_EQ(report.converted, 4);
    EXPECT_EQ(report.failed, 2);  // small.jpg, and IMG_0001.bmp: a bitmap by name, text inside
    ASSERT_EQ(rows.size(), 6u);

    EXPECT_EQ(sizeOf(dir / "T__IMG_0001.jpg"), (platform::ImageSize{1024, 768}));
    EXPECT_EQ(sizeOf(dir / "T__IMG_0002.jpg"), (platform::ImageSize{576, 768}));
    EXPECT_EQ(sizeOf(dir / "T__IMG_0003.jpg"), (platform::ImageSize{576, 768}));
    EXPECT_EQ(sizeOf(dir / "T__T__big.jpg"), (platform::ImageSize{1024, 768}));
    EXPECT_FALSE(fs::exists(dir / "T__small.jpg"));
    EXPECT_FALSE(fs::exists(dir / "T__T__ready.jpg"));
    // No working file is written, and a user's file of that name is left alone.
    EXPECT_EQ(test::readText(dir / "IMG_0001.bmp"), "the user's own file");
    for (const auto& e : fs::directory_iterator(dir.path())) {
        if (e.path().filename() != "IMG_0001.bmp") {
            EXPECT_NE(e.path().extension(), ".bmp");
        }
    }

    const PhotoCropTable table = PhotoCropTable::load(dir / kCropTableFile);
    EXPECT_EQ(table.count, 5);
    EXPECT_EQ(report.table.count, 5);

    // Choosing the folder again converts nothing new into T__T__… names.
    const AlbumPhotoReport again = prepareAlbumPhotos(dir.path());
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(again.ready, 5);
    EXPECT_FALSE(fs::exists(dir / "T__T__IMG_0001.jpg"));
    EXPECT_EQ(PhotoCropTable::load(dir / kCropTableFile).count, 5);
}

TEST(AlbumPhotoProcessing, NothingUsableSaysWhichSizesWork) {
    TempDir dir;
    writePhoto(dir / "small.jpg", 800, 600);
    auto cut = test::toJpeg(test::quadrants(1600, 1200));
    cut.resize(cut.size() / 3);
    test::writeBytes(dir / "cut.jpg", std::vector<unsigned char>(cut.begin(), cut.end()));
    ASSERT_EQ(mkfifo((dir / "pipe.jpg").c_str(), 0600), 0);  // must not block the run

    std::vector<PhotoRow> rows;
    const AlbumPhotoReport report = prepareAlbumPhotos(dir.path(), &rows);
    EXPECT_FALSE(report.ok);
    EXPECT_EQ(report.message, kMsgNoAlbumPhotos);
    ASSERT_EQ(rows.size(), 3u);  // the FIFO has its row, never opened
    EXPECT_EQ(rows[1].name, "pipe.jpg");
    EXPECT_EQ(rows[1].error, "named pipe");
    EXPECT_FALSE(fs::exists(dir / "T__cut.jpg"));
}

// Entries named like photos that are no files: each gets an X row that says why, and the run
// goes on with the others.
TEST(AlbumPhotoProcessing, EntriesThatAreNoFilesGetARowWithTheReason) {
    TempDir dir;
    writePhoto(dir / "good.jpg", 1600, 1200);
    ASSERT_EQ(mkfifo((dir / "pipe.jpg").c_str(), 0600), 0);
    fs::create_symlink("loop.jpg", dir / "loop.jpg");
    fs::create_symlink(dir / "gone.jpg", dir / "dangling.jpg");
    fs::create_symlink("/dev/null", dir / "device.jpg");

    std::vector<PhotoRow> rows;
    const AlbumPhotoReport report = prepareAlbumPhotos(dir.path(), &rows);
    ASSERT_TRUE(report.ok) << report.message;
    EXPECT_EQ(report.converted, 1);
    EXPECT_EQ(report.failed, 4);
    std::map<std::string, std::string> reasons;
    for (const auto& row : rows) reasons[row.name] = row.ok ? "ok" : row.error;
    EXPECT_EQ(reasons, (std::map<std::string, std::string>{{"dangling.jpg", "dangling link"},
                                                          {"device.jpg", "not a regular file"},
                                                          {"good.jpg", "ok"},
                                                          {"loop.jpg", "link loop"},
                                                          {"pipe.jpg", "named pipe"}}));
}

// Every photo counted as converted is one the crop table lists: a name the table cannot hold is
// stored under one it can, and the row keeps a readable name.
TEST(AlbumPhotoProcessing, NamesTheCropTableCannotHoldAreStoredUnderOneItCan) {
    struct Case {
        std::string source;
        std::string stored;   // the table's entry
        std::string shown;    // the row's name
    };
    const Case cases[] = {
        {"\xD5\xD5\xC6\xAC.jpg", "T__照片", "照片.jpg"},  // GBK bytes from a Windows archive
        {"bad\xFF" "byte.jpg", "T__bad_byte", ""},  // no code page reads it: its row shows U+FFFD
        {"tab\there.jpg", "T__tab_here", "tab\there.jpg"},
        {"new\nline.jpg", "T__new_line", "new\nline.jpg"},
        {"blank .jpg", "T__blank", "blank .jpg"},
        {"照片 2.JPG", "T__照片 2", "照片 2.JPG"},  // already fine: unchanged
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        TempDir dir;
        writePhoto(dir / c.source, 1600, 1200);
        std::vector<PhotoRow> rows;
        const AlbumPhotoReport report = prepareAlbumPhotos(dir.path(), &rows);
        ASSERT_TRUE(report.ok) << report.message;
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_TRUE(rows[0].ok) << rows[0].error;
        if (!c.shown.empty()) {
            EXPECT_EQ(rows[0].name, c.shown);
        }
        const PhotoCropTable table = PhotoCropTable::load(dir / kCropTableFile);
        ASSERT_EQ(table.count, report.converted);
        EXPECT_EQ(table.entries[0].file, c.stored);
        EXPECT_EQ(sizeOf(dir / (c.stored + ".jpg")), (platform::ImageSize{1024, 768}));
    }
}

// Two sources whose outputs would be one file: each gets its own, so no photo is lost whichever
// worker finishes first.
TEST(AlbumPhotoProcessing, OutputNameClashesGetDistinctNames) {
    TempDir dir;
    auto write = [&](const char* name, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        auto jpg = test::toJpeg(test::flat(1600, 1200, r, g, b));
        test::writeBytes(dir / name, std::vector<unsigned char>(jpg.begin(), jpg.end()));
    };
    write("DUP.JPG", 200, 20, 20);
    write("DUP.jpg", 20, 20, 200);
    write("a\tb.jpg", 20, 200, 20);
    write("a\nb.jpg", 200, 200, 20);

    std::vector<PhotoRow> rows;
    const AlbumPhotoReport report = prepareAlbumPhotos(dir.path(), &rows);
    ASSERT_TRUE(report.ok) << report.message;
    EXPECT_EQ(report.converted, 4);
    const PhotoCropTable table = PhotoCropTable::load(dir / kCropTableFile);
    ASSERT_EQ(table.count, 4);
    std::vector<std::string> listed;
    for (int i = 0; i < table.count; ++i) listed.push_back(table.entries[std::size_t(i)].file);
    EXPECT_EQ(listed, (std::vector<std::string>{"T__DUP", "T__DUP_2", "T__a_b", "T__a_b_2"}));
    // Each output holds its own source's colour (byte order: "DUP.JPG" before "DUP.jpg").
    auto red = [&](const char* name) {
        jpeg::DecodedImage img;
        const auto bytes = test::readBytes(dir / name);
        EXPECT_TRUE(jpeg::decode(bytes.data(), bytes.size(), img));
        return img.rgb.size() > 3 ? int(img.rgb[0]) : -1;
    };
    EXPECT_GT(red("T__DUP.jpg"), 150);
    EXPECT_LT(red("T__DUP_2.jpg"), 60);
    for (const auto& row : rows) {
        if (row.name == "DUP.jpg") {
            EXPECT_NE(row.note.find("T__DUP_2.jpg"), std::string::npos) << row.note;
        }
    }
}

TEST(AlbumPhotoProcessing, ClaimedOutputsNeverTakeAnotherPhotosName) {
    struct Case {
        std::vector<std::string> outputs;
        std::vector<std::string> claimed;  // "X: reason start" for a refused one
    };
    const Case cases[] = {
        {{"T__a.jpg", "T__b.jpg"}, {"T__a.jpg", "T__b.jpg"}},
        {{"T__DUP.jpg", "T__DUP.jpg"}, {"T__DUP.jpg", "T__DUP_2.jpg"}},
        // Letter case alone does not make two files everywhere a photo folder may live.
        {{"T__DUP.jpg", "T__dup.jpg"}, {"T__DUP.jpg", "T__dup_2.jpg"}},
        // A later photo's own name is not given away to an earlier clash.
        {{"T__x.jpg", "T__X.jpg", "T__x_2.jpg"}, {"T__x.jpg", "T__X_3.jpg", "T__x_2.jpg"}},
    };
    for (const auto& c : cases) {
        std::vector<PhotoJob> jobs;
        for (const auto& o : c.outputs) jobs.push_back({"/src/" + o, "/out/" + o});
        claimOutputs(jobs);
        std::vector<std::string> claimed;
        for (const auto& j : jobs) claimed.push_back(j.refusal.empty() ? j.output.filename().string() : "X");
        EXPECT_EQ(claimed, c.claimed);
    }
    // One name wanted by a thousand photos: the last ones are refused with a reason.
    std::vector<PhotoJob> many(1000, PhotoJob{"/src/a.jpg", "/out/T__a.jpg"});
    claimOutputs(many);
    EXPECT_TRUE(many[998].refusal.empty());
    EXPECT_NE(many[999].refusal.find("another photo"), std::string::npos);
}

TEST(AlbumPhotoProcessing, AnAlbumPhotoThatCannotBeWrittenIsReportedAsSuch) {
    TempDir dir;
    writePhoto(dir / "a.jpg", 1600, 1200);
    // The output name is taken by a folder: the write fails even for root.
    fs::create_directory(dir / "T__a.jpg");
    const AlbumPhotoReport report = prepareAlbumPhotos(dir.path());
    EXPECT_FALSE(report.ok);
    EXPECT_NE(report.message.find("文件保存失败"), std::string::npos) << report.message;
    EXPECT_TRUE(fs::is_directory(dir / "T__a.jpg"));
}

TEST(AlbumPhotoProcessing, ReadOnlyFolderLeavesNothingAndSaysSo) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    TempDir dir;
    writePhoto(dir / "a.jpg", 1600, 1200);
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    const AlbumPhotoReport report = prepareAlbumPhotos(dir.path());
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_FALSE(report.ok);
    EXPECT_NE(report.message.find("文件保存失败"), std::string::npos) << report.message;
}

TEST(AlbumPhotoProcessing, NamesAndListing) {
    EXPECT_EQ(albumPhotoName("IMG_0001.JPG"), "T__IMG_0001.jpg");
    EXPECT_EQ(albumPhotoName("a.b.jpg"), "T__a.b.jpg");
    TempDir dir;
    for (const char* n : {"b.JPG", "a.jpg", "c.jpeg", "d.Jpg", "e.png", "f.txt"}) test::writeText(dir / n, "x");
    EXPECT_EQ(listPhotoFiles(dir.path()), (std::vector<std::string>{"a.jpg", "b.JPG", "c.jpeg", "d.Jpg", "e.png"}));
    std::string error;
    EXPECT_TRUE(listPhotoFiles(dir / "missing", &error).empty());
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(progressText(1, 3), "33%");
    EXPECT_EQ(progressText(0, 0), "100%");
}

}  // namespace
}  // namespace kalimo
