// kalimo-tool theme: pack a folder, read it, install it, list, apply on a GNOME-like session
// (GSettings' keyfile back-end) and delete, end to end.
#include "ThemeFixture.h"

#include <gtest/gtest.h>

namespace kalimo::test {
namespace {

namespace fs = std::filesystem;

TEST(ThemeTool, PackInstallListApplyDelete) {
    if (!fs::exists("/usr/bin/gsettings")) GTEST_SKIP() << "gsettings is not installed";
    TempDir dir;
    const fs::path src = dir / "src";
    fs::create_directories(src / "ico");
    for (const auto& item : themeItems({})) {
        switch (themes::ThemeItemKind(item.kind)) {
        case themes::ThemeItemKind::Settings: writeBytes(src / "theme.ini", item.data); break;
        case themes::ThemeItemKind::VisualStyle: writeBytes(src / "style.msstyles", item.data); break;
        case themes::ThemeItemKind::Description: writeBytes(src / "description.theme", item.data); break;
        case themes::ThemeItemKind::Mask: writeBytes(src / "mask.jpg", item.data); break;
        case themes::ThemeItemKind::Frame: writeBytes(src / "frame.jpg", item.data); break;
        default: break;
        }
    }
    writeBytes(dir / "photo.jpg", solidJpeg(300, 300, 200, 40, 40));
    writeBytes(dir / "wall.jpg", solidJpeg(64, 48, 1, 2, 3));
    const std::vector<std::string> env = {"KALIMO_HOME=" + (dir / "home").string(), "GSETTINGS_BACKEND=keyfile",
                                          "XDG_CONFIG_HOME=" + (dir / "config").string(), "HOME=" + (dir / "user").string(),
                                          "XDG_CURRENT_DESKTOP=GNOME"};
    auto tool = [&](std::vector<std::string> args) { return runProgram(KALIMO_TOOL_BIN, args, env); };

    auto r = tool({"theme", "pack", src.string(), (dir / "a.Theme_").string(), "--class", "51"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = tool({"theme", "info", (dir / "a.Theme_").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("title 春天"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("CUT_TOP 0,0,0,8,4"), std::string::npos) << r.out;

    r = tool({"theme", "install", (dir / "a.Theme_").string(), "--name", "Home/evil"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("请输入正确的主题名称!"), std::string::npos) << r.err;

    r = tool({"theme", "install", (dir / "a.Theme_").string(), "--name", "家", "--wallpaper", (dir / "wall.jpg").string(),
              "--start", (dir / "photo.jpg").string(), "--offset", "30", "--icon",
              "5=" + (dir / "photo.jpg").string() + "@50,50,250", "--no-apply"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = tool({"theme", "list"});
    EXPECT_NE(r.out.find("  1  家  "), std::string::npos) << r.out;

    r = tool({"theme", "apply", "1"});
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_NE(r.out.find("桌面背景：gsettings set org.gnome.desktop.background picture-uri"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("图标主题：gsettings set org.gnome.desktop.interface icon-theme 'Kalimo-家'"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(dir / "user/.icons/Kalimo-家/128x128/places/user-trash-full.png"));
    const std::string keyfile = readText(dir / "config/glib-2.0/settings/keyfile");
    EXPECT_NE(keyfile.find("icon-theme='Kalimo-家'"), std::string::npos) << keyfile;

    r = tool({"theme", "delete", "家"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(dir / "user/.icons/Kalimo-家"));
    EXPECT_EQ(tool({"theme", "list"}).out, "");

    r = tool({"theme", "icon", (dir / "photo.jpg").string(), "--square", "0,0,300", "--out", (dir / "x.ico").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::file_size(dir / "x.ico"), 67646u);
    EXPECT_NE(tool({"theme", "icon", (dir / "photo.jpg").string(), "--square", "200,0,200", "--out", (dir / "y.ico").string()}).status, 0);
}

}  // namespace
}  // namespace kalimo::test
