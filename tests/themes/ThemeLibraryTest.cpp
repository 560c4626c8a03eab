// The installed-theme list, "更换主题", "删除", and applying a theme through the desktop's tools
// (GSettings' keyfile back-end in a private folder; stub tools on PATH for the others).
#include "ThemeFixture.h"

#include "platform/desktop/LinuxDesktopHook.h"
#include "themes/PhotoIcon.h"
#include "themes/ThemeInstaller.h"
#include "themes/ThemeLibrary.h"
#include "themes/ThemeNames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace kalimo::test {
namespace {

namespace fs = std::filesystem;
using namespace themes;

void touchAt(const fs::path& file, int secondsAgo) {
    writeText(file, "x");
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

TEST(ThemeLibrary, ListFiltersAndOrdersOldestFirst) {
    TempDir dir;
    touchAt(dir / "b                   Kalimo.theme", 100);
    touchAt(dir / "a                   KALIMO.Theme", 10);
    touchAt(dir / "c                   Kalimo.theme", 1000);
    touchAt(dir / "Kalimo.theme", 50);                // product name only at the start
    touchAt(dir / "other.theme", 50);                 // not ours
    touchAt(dir / "d Kalimo.themes", 50);             // wrong ending
    fs::create_directories(dir / "e                   Kalimo.theme");  // a folder
    const auto themes = listInstalledThemes(dir.path());
    ASSERT_EQ(themes.size(), 3u);
    EXPECT_EQ(themes[0].displayName, "c");
    EXPECT_EQ(themes[1].displayName, "b");
    EXPECT_EQ(themes[2].displayName, "a");
    EXPECT_EQ(themes[2].fullName, "a                   KALIMO");
    EXPECT_EQ(themeRowNumber(0), "  1");
    EXPECT_EQ(themeRowNumber(41), " 42");
}

struct Installed {
    TempDir dir;
    ThemePaths paths{dir / "Windows", dir / "work", true};
    std::string N = fullThemeName("海边");
    Installed() {
        writeBytes(dir / "t.Theme_", themeBytes());
        writeBytes(dir / "photo.jpg", solidJpeg(240, 240, 30, 160, 90));
        InstallRequest request;
        request.templateFile = dir / "t.Theme_";
        request.name = "海边";
        request.icons[0] = IconChoice{dir / "photo.jpg", 0, 0, 240};
        request.icons[4] = IconChoice{dir / "photo.jpg", 20, 20, 200};
        const auto result = installTheme(request, paths);
        EXPECT_TRUE(result.ok) << result.message;
    }
};

TEST(ThemeLibrary, ChangeAppliesWallpaperAndPhotoIconsOnlyOrOpensSettings) {
    Installed fx;
    RecordingDesktopHook hook;
    ASSERT_TRUE(changeTheme(fx.paths, fx.N, hook).ok);
    ASSERT_EQ(hook.applied.size(), 1u);
    const ThemeApplyRequest& request = hook.applied[0];
    EXPECT_EQ(request.iconThemeId, "Kalimo-海边");
    EXPECT_EQ(request.wallpaper, fx.paths.themesDir() / fx.N / "WallPapers" / "wallPaper.jpg");
    EXPECT_EQ(request.icons[0], fx.paths.themesDir() / fx.N / "ico" / "1.ico");
    EXPECT_TRUE(request.icons[1].empty());
    EXPECT_EQ(request.icons[4], fx.paths.themesDir() / fx.N / "ico" / "5.ico");

    changeTheme(fx.paths, "", hook);
    changeTheme(fx.paths, "gone                Kalimo", hook);
    EXPECT_EQ(hook.settingsOpened, 2);

    ASSERT_TRUE(deleteTheme(fx.paths, fx.N, &hook));
    EXPECT_FALSE(fs::exists(fx.paths.themesDir() / fx.N));
    EXPECT_FALSE(fs::exists(fx.paths.themesDir() / (fx.N + ".theme")));
    EXPECT_EQ(hook.removed, std::vector<std::string>{"Kalimo-海边"});
    EXPECT_TRUE(listInstalledThemes(fx.paths.themesDir()).empty());
    EXPECT_FALSE(deleteTheme(fx.paths, "..", &hook));
    EXPECT_FALSE(deleteTheme(fx.paths, "a/b", &hook));
}

// Sets environment variables for one test and puts them back afterwards.
class ScopedEnv {
public:
    void set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(ThemeLibrary, AppliesOnGnomeThroughGSettingsAndRemovesTheIconTheme) {
    if (!fs::exists("/usr/bin/gsettings")) GTEST_SKIP() << "gsettings is not installed";
    Installed fx;
    ScopedEnv env;
    env.set("GSETTINGS_BACKEND", "keyfile");
    env.set("XDG_CONFIG_HOME", (fx.dir / "config").string());
    platform::LinuxDesktopHook hook({"ubuntu:GNOME", fx.dir / "icons", std::chrono::seconds(10)});
    const ApplyReport report = changeTheme(fx.paths, fx.N, hook);
    EXPECT_TRUE(report.ok) << report.message;

    const std::string keyfile = readText(fx.dir / "config" / "glib-2.0" / "settings" / "keyfile");
    EXPECT_NE(keyfile.find("picture-uri='file://"), std::string::npos) << keyfile;
    EXPECT_NE(keyfile.find("WallPapers/wallPaper.jpg"), std::string::npos) << keyfile;
    EXPECT_NE(keyfile.find("icon-theme='Kalimo-海边'"), std::string::npos) << keyfile;

    const fs::path theme = fx.dir / "icons" / "Kalimo-海边";
    const std::string index = readText(theme / "index.theme");
    EXPECT_NE(index.find("Inherits=Adwaita,hicolor"), std::string::npos) << index;
    EXPECT_TRUE(fs::exists(theme / "128x128" / "devices" / "computer.png"));
    EXPECT_TRUE(fs::exists(theme / "128x128" / "places" / "user-trash-full.png"));
    EXPECT_FALSE(fs::exists(theme / "128x128" / "places" / "user-home.png"));  // icon 2 was not taken

    deleteTheme(fx.paths, fx.N, &hook);
    EXPECT_FALSE(fs::exists(theme));
}

TEST(ThemeLibrary, AppliesThroughStubToolsAndRefusesAnUnknownDesktop) {
    Installed fx;
    const fs::path bin = fx.dir / "bin";
    fs::create_directories(bin);
    const fs::path log = fx.dir / "calls.log";
    for (const char* tool : {"xfconf-query", "plasma-apply-wallpaperimage", "plasma-changeicons", "pcmanfm-qt"}) {
        writeText(bin / tool, "#!/bin/sh\necho \"$(basename \"$0\") $*\" >> '" + log.string() + "'\n");
        fs::permissions(bin / tool, fs::perms::owner_all);
    }
    ScopedEnv env;
    env.set("PATH", bin.string() + ":/usr/bin:/bin");
    const std::string wallpaper = (fx.paths.themesDir() / fx.N / "WallPapers" / "wallPaper.jpg").string();

    platform::LinuxDesktopHook kde({"KDE", fx.dir / "icons", std::chrono::seconds(10)});
    EXPECT_TRUE(changeTheme(fx.paths, fx.N, kde).ok);
    platform::LinuxDesktopHook xfce({"XFCE", fx.dir / "icons", std::chrono::seconds(10)});
    EXPECT_TRUE(changeTheme(fx.paths, fx.N, xfce).ok);
    platform::LinuxDesktopHook lxqt({"LXQt", fx.dir / "icons", std::chrono::seconds(10)});
    changeTheme(fx.paths, fx.N, lxqt);
    const std::string calls = readText(log);
    EXPECT_NE(calls.find("plasma-apply-wallpaperimage " + wallpaper + "\n"), std::string::npos) << calls;
    EXPECT_NE(calls.find("plasma-changeicons Kalimo-海边\n"), std::string::npos) << calls;
    EXPECT_NE(calls.find("xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitor0/workspace0/last-image -n -t string -s " + wallpaper), std::string::npos) << calls;
    EXPECT_NE(calls.find("xfconf-query -c xsettings -p /Net/IconThemeName -s Kalimo-海边\n"), std::string::npos) << calls;
    EXPECT_NE(calls.find("pcmanfm-qt --set-wallpaper=" + wallpaper + "\n"), std::string::npos) << calls;

    fs::remove(log);
    platform::LinuxDesktopHook unknown({"Sway", fx.dir / "icons2", std::chrono::seconds(10)});
    const ApplyReport report = changeTheme(fx.paths, fx.N, unknown);
    EXPECT_FALSE(report.ok);
    EXPECT_NE(report.message.find("nothing was set"), std::string::npos);
    EXPECT_FALSE(fs::exists(log));
    EXPECT_FALSE(fs::exists(fx.dir / "icons2"));
}

TEST(ThemeLibrary, HungToolIsStoppedAtItsTimeOut) {
    Installed fx;
    const fs::path bin = fx.dir / "bin";
    fs::create_directories(bin);
    writeText(bin / "plasma-apply-wallpaperimage", "#!/bin/sh\nexec sleep 30\n");
    fs::permissions(bin / "plasma-apply-wallpaperimage", fs::perms::owner_all);
    ScopedEnv env;
    env.set("PATH", bin.string() + ":/usr/bin:/bin");
    platform::LinuxDesktopHook kde({"KDE", fx.dir / "icons", std::chrono::milliseconds(300)});
    const auto start = std::chrono::steady_clock::now();
    const ApplyReport report = changeTheme(fx.paths, fx.N, kde);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(report.ok);
    EXPECT_NE(report.message.find("wallpaper"), std::string::npos) << report.message;
}

TEST(ThemeLibrary, DesktopNamesAndGVariantQuoting) {
    using platform::DesktopKind;
    EXPECT_EQ(platform::desktopKindFor("ubuntu:GNOME"), DesktopKind::Gnome);
    EXPECT_EQ(platform::desktopKindFor("X-Cinnamon"), DesktopKind::Cinnamon);
    EXPECT_EQ(platform::desktopKindFor("MATE"), DesktopKind::Mate);
    EXPECT_EQ(platform::desktopKindFor("XFCE"), DesktopKind::Xfce);
    EXPECT_EQ(platform::desktopKindFor("KDE"), DesktopKind::Kde);
    EXPECT_EQ(platform::desktopKindFor("LXQt"), DesktopKind::Lxqt);
    EXPECT_EQ(platform::desktopKindFor("sway"), DesktopKind::Unknown);
    EXPECT_EQ(platform::desktopKindFor(""), DesktopKind::Unknown);
    EXPECT_EQ(platform::gvariantString("it's a\\b"), "'it\\'s a\\\\b'");
}

}  // namespace
}  // namespace kalimo::test
