#include "tools/AlbumPhotoProcessing.h"

#include "PhotoFixtures.h"
#include "platform/JpegSize.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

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
    EXPECT_EQ(report.failed, 1);
    ASSERT_EQ(rows.size(), 5u);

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
    EXPECT_EQ(rows.size(), 2u);  // the FIFO is not listed at all
    EXPECT_FALSE(fs::exists(dir / "T__cut.jpg"));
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
    for (const char* n : {"b.JPG", "a.jpg", "c.jpeg", "d.Jpg", "e.png"}) test::writeText(dir / n, "x");
    EXPECT_EQ(listJpegFiles(dir.path()), (std::vector<std::string>{"a.jpg", "b.JPG", "d.Jpg"}));
    std::string error;
    EXPECT_TRUE(listJpegFiles(dir / "missing", &error).empty());
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(progressText(1, 3), "33%");
    EXPECT_EQ(progressText(0, 0), "100%");
}

}  // namespace
}  // namespace kalimo
