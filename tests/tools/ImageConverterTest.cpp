#include "tools/ImageConverterModel.h"

#include "PhotoFixtures.h"
#include "platform/JpegSize.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace kalimo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

void writePhoto(const fs::path& file, int w, int h) {
    auto jpg = test::toJpeg(test::quadrants(w, h), 85);
    test::writeBytes(file, std::vector<unsigned char>(jpg.begin(), jpg.end()));
}

ConverterForm form(const TempDir& dir) {
    ConverterForm f;
    f.sourceDir = (dir / "src").string();
    f.outputDir = (dir / "out").string();
    f.landscapeText = "1024";
    f.portraitText = "576";
    return f;
}

TEST(ImageConverter, ChecksOfConvertInOrder) {
    TempDir dir;
    fs::create_directories(dir / "src");
    struct Case {
        const char* what;
        std::function<void(ConverterForm&)> change;
        const char* message;
        ConverterField focus;
    };
    const std::vector<Case> cases = {
        {"no source", [](ConverterForm& f) { f.sourceDir.clear(); f.outputDir.clear(); }, kMsgConvertNoSource, ConverterField::Source},
        {"no output", [](ConverterForm& f) { f.outputDir.clear(); }, kMsgConvertNoOutput, ConverterField::Output},
        {"output is the source", [&](ConverterForm& f) { f.outputDir = (dir / "src" / ".").string(); }, kMsgConvertSameDir, ConverterField::Output},
        {"landscape width 9", [](ConverterForm& f) { f.landscapeText = "9"; }, kMsgConvertLandscapeSmall, ConverterField::LandscapeWidth},
        {"landscape width text", [](ConverterForm& f) { f.landscapeText = "abc"; }, kMsgConvertLandscapeSmall, ConverterField::LandscapeWidth},
        {"landscape width 10001", [](ConverterForm& f) { f.landscapeText = "10001"; }, kMsgConvertLandscapeLarge, ConverterField::LandscapeWidth},
        {"portrait width empty", [](ConverterForm& f) { f.portraitText = ""; }, kMsgConvertPortraitSmall, ConverterField::PortraitWidth},
        {"portrait width 1e9", [](ConverterForm& f) { f.portraitText = "1000000000"; }, kMsgConvertPortraitLarge, ConverterField::PortraitWidth},
        {"height 5", [](ConverterForm& f) { f.heightText = "5"; }, kMsgConvertHeightRange, ConverterField::Height},
        {"fractional height", [](ConverterForm& f) { f.heightText = "50.5"; }, kMsgConvertHeightRange, ConverterField::Height},
    };
    for (const auto& c : cases) {
        ConverterForm f = form(dir);
        c.change(f);
        const ConverterStart start = startConversion(f);
        EXPECT_FALSE(start.ok) << c.what;
        EXPECT_EQ(start.message, c.message) << c.what;
        EXPECT_EQ(start.focus, c.focus) << c.what;
    }
    EXPECT_FALSE(fs::exists(dir / "out")) << "refused runs create no folder";
}

TEST(ImageConverter, ModesSetTheWidthListsAndTheQualityLabel) {
    EXPECT_EQ(converterModeView(ConvertMode::Album).landscapeText, "1024");
    EXPECT_FALSE(converterModeView(ConvertMode::Album).listsEnabled);
    EXPECT_EQ(converterModeView(ConvertMode::WebPreview).portraitText, "360");
    EXPECT_TRUE(converterModeView(ConvertMode::Custom).listsEnabled);
    EXPECT_EQ(converterModeView(ConvertMode::Custom).portraitText, "576");
    EXPECT_EQ(qualityLabel(9), "90%");
    EXPECT_EQ(qualityLabel(1), "10%");
}

// Album mode writes album photos under the album maker's names, which the crop configurator lists;
// the other modes keep the source's name.
TEST(ImageConverter, AlbumModeNamesItsOutputsAsAlbumPhotos) {
    TempDir dir;
    fs::create_directories(dir / "src");
    for (const char* name : {"a.jpg", "B.JPG", "t__c.jpg"}) writePhoto(dir / "src" / name, 1024, 768);
    auto outputs = [&](ConvertMode mode, bool bmp) {
        ConverterForm f = form(dir);
        f.mode = mode;
        f.saveBmp = bmp;
        const ConverterStart start = startConversion(f);
        std::vector<std::string> names;
        for (const auto& job : start.jobs) names.push_back(job.output.filename().string());
        return names;
    };
    EXPECT_EQ(outputs(ConvertMode::Album, false), (std::vector<std::string>{"T__B.jpg", "T__a.jpg", "t__c.jpg"}));
    EXPECT_EQ(outputs(ConvertMode::Album, true), (std::vector<std::string>{"T__B.bmp", "T__a.bmp", "t__c.bmp"}));
    EXPECT_EQ(outputs(ConvertMode::Custom, false), (std::vector<std::string>{"B.jpg", "a.jpg", "t__c.jpg"}));
}

TEST(ImageConverter, RunOnWorkersWritesEachOutputBesideNoSourceAndReportsRows) {
    TempDir dir;
    fs::create_directories(dir / "src");
    writePhoto(dir / "src" / "b.JPG", 1600, 1200);
    writePhoto(dir / "src" / "a.jpg", 900, 1200);
    writePhoto(dir / "src" / "c.jpg", 300, 200);
    test::writeText(dir / "src" / "d.txt", "not listed");
    ConverterForm f = form(dir);
    f.landscapeText = "800";
    f.portraitText = "480";
    const ConverterStart start = startConversion(f);
    ASSERT_TRUE(start.ok) << start.message;
    EXPECT_EQ(start.names, (std::vector<std::string>{"a.jpg", "b.JPG", "c.jpg"}));

    std::mutex m;
    std::vector<PhotoRow> rows(3);
    PhotoBatch batch(start.jobs, start.options, [&](const PhotoRow& r) {
        std::lock_guard lock(m);
        rows[std::size_t(r.index)] = r;
    }, 2);
    batch.start();
    batch.wait();
    EXPECT_TRUE(batch.finished());
    EXPECT_EQ(sizeText(rows[0].sourceWidth, rows[0].sourceHeight), "900 * 1200");
    EXPECT_EQ(sizeText(rows[0].outWidth, rows[0].outHeight), "480 * 640");
    EXPECT_STREQ(statusText(rows[1].ok), "√");
    EXPECT_EQ(sizeText(rows[1].outWidth, rows[1].outHeight), "800 * 600");
    EXPECT_STREQ(statusText(rows[2].ok), "X");
    EXPECT_EQ(sizeText(rows[2].sourceWidth, rows[2].sourceHeight), "300 * 200");
    EXPECT_EQ(platform::jpegSize(dir / "out" / "b.jpg"), (platform::ImageSize{800, 600}));
    EXPECT_FALSE(fs::exists(dir / "out" / "c.jpg"));
    EXPECT_TRUE(fs::exists(dir / "src" / "b.JPG"));
}

TEST(ImageConverter, PausedRunStartsNoPhotoUntilResumed) {
    TempDir dir;
    std::vector<PhotoJob> jobs;
    for (int i = 0; i < 6; ++i) {
        writePhoto(dir / ("p" + std::to_string(i) + ".jpg"), 1100, 800);
        jobs.push_back({dir / ("p" + std::to_string(i) + ".jpg"), dir / ("o" + std::to_string(i) + ".jpg")});
    }
    PhotoBatch batch(jobs, albumPhotoOptions(), {}, 2);
    batch.pause();
    batch.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(batch.done(), 0);
    EXPECT_FALSE(batch.finished());
    batch.resume();
    batch.wait();
    EXPECT_EQ(batch.done(), 6);

    PhotoBatch cancelled(jobs, albumPhotoOptions(), {}, 2);
    cancelled.pause();
    cancelled.start();
    cancelled.cancel();
    cancelled.wait();
    EXPECT_TRUE(cancelled.finished());
    EXPECT_EQ(cancelled.done(), 0);
}

}  // namespace
}  // namespace kalimo
