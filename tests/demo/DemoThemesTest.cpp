// The theme templates Kalimo ships: each drawn folder packs into a template the maker takes, and
// installs; the XP-class start-page mask keeps its key colour and its window through JPEG.
#include "demo/DemoThemes.h"
#include "support/TempDir.h"
#include "themes/StartPage.h"
#include "themes/ThemeInstaller.h"
#include "themes/ThemeMaker.h"
#include "themes/ThemeNames.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace kalimo::test {
namespace {

namespace fs = std::filesystem;
using namespace themes;

TEST(DemoThemes, EachSamplePacksAndInstallsWithAStartPage) {
    TempDir dir;
    writeBytes(dir / "photo.jpg", greyJpeg(400, 300, 90));
    for (const auto& sample : demo::kThemeSamples) {
        SCOPED_TRACE(sample.title);
        const fs::path folder = dir / ("src-" + std::to_string(sample.themeClass));
        ASSERT_TRUE(demo::writeThemeFolder(sample, folder).ok);
        const fs::path file = dir / (std::string(sample.title) + ".Theme_");
        const ThemePackResult packed = packThemeTemplate(folder, file, sample.themeClass);
        ASSERT_TRUE(packed.ok) << packed.error;

        ThemePaths paths{dir / "Windows", dir / "work", true, {}};
        ThemeMaker maker(dir.path(), paths);
        const auto choice = maker.chooseTemplate(file);
        ASSERT_TRUE(choice.ok) << choice.message;
        EXPECT_EQ(choice.name, sample.title);
        EXPECT_EQ(maker.startPageControls(), sample.themeClass == kXpClass);

        InstallRequest request;
        request.name = sample.title;
        request.startPicture = dir / "photo.jpg";
        const InstallResult result = maker.install(request);
        ASSERT_TRUE(result.ok) << result.message;
        const fs::path installed = paths.themesDir() / result.fullName;
        EXPECT_TRUE(fs::exists(installed / "WallPapers" / "wallPaper.jpg"));
        const std::string description = readText(result.themeFile);
        EXPECT_NE(description.find("Kalimo"), std::string::npos);
        EXPECT_EQ(description.find("\xd5\xbe\xb3\xa4\xd6\xf7\xcc\xe2"), std::string::npos);  // 站长主题 (GB18030) removed
        if (sample.themeClass == kXpClass) {
            // The start page was painted: the middle region holds the grey photo.
            const auto style = readBytes(installed / (result.fullName + ".msstyles"));
            const auto original = readBytes(folder / "style.msstyles");
            ASSERT_EQ(style.size(), original.size());
            EXPECT_NE(style, original);
            EXPECT_NEAR(int(style[style.size() - 200]), 90, 6);
        }
    }
}

TEST(DemoThemes, StartPageMaskKeepsItsKeyAndWindowThroughJpeg) {
    RgbPicture mask;
    ASSERT_TRUE(decodePicture(demo::encodeJpeg(demo::startPageMask(), 100), mask));
    ASSERT_EQ(mask.width, demo::kStartPageWidth);
    ASSERT_EQ(mask.height, demo::kStartPageHeight);
    auto at = [&](int x, int y) { return &mask.rgb[(std::size_t(y) * mask.width + x) * 3]; };
    const std::uint8_t* corner = at(1, 1);
    EXPECT_NEAR(corner[0], 255, 3);  // magenta: the key colour 255,0,255
    EXPECT_NEAR(corner[1], 0, 3);
    EXPECT_NEAR(corner[2], 255, 3);
    EXPECT_GE(at(10, mask.height / 2)[2], 250);            // the frame covers the border
    EXPECT_LE(at(mask.width / 2, mask.height / 2)[2], 5);  // the picture shows in the window
}

}  // namespace
}  // namespace kalimo::test
