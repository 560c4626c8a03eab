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
#include <functional>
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
    ThemePaths paths{dir / "Windows", dir / "work", true, {}};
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

TEST(ThemeLibrary, DeletingTheThemeInUseGivesTheDesktopBack) {
    Installed fx;
    InstallRequest second;
    second.templateFile = fx.dir / "t.Theme_";
    second.name = "山里";
    ASSERT_TRUE(installTheme(second, fx.paths).ok);
    const std::string mountains = fullThemeName("山里");
    RecordingDesktopHook hook;
    const DesktopLook own = hook.look;

    ASSERT_TRUE(changeTheme(fx.paths, fx.N, hook).ok);
    // Reinstalling the theme in use and applying another one keep what the desktop first had.
    ASSERT_TRUE(installTheme(second, fx.paths).ok);
    ASSERT_TRUE(changeTheme(fx.paths, fx.N, hook).ok);
    ASSERT_TRUE(changeTheme(fx.paths, mountains, hook).ok);  // a wallpaper, no photo icons
    auto record = readDesktopRecord(fx.paths);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->wallpaper, own.wallpaper);
    EXPECT_EQ(record->iconTheme, own.iconTheme);

    // The first theme now only shows its icons: they go back, the other theme's wallpaper stays.
    ASSERT_TRUE(deleteTheme(fx.paths, fx.N, &hook));
    ASSERT_EQ(hook.restored.size(), 1u);
    EXPECT_FALSE(hook.restored[0].hasWallpaper);
    EXPECT_EQ(hook.look.iconTheme, own.iconTheme);
    EXPECT_TRUE(readDesktopRecord(fx.paths));
    ASSERT_TRUE(deleteTheme(fx.paths, mountains, &hook));
    EXPECT_EQ(hook.look.wallpaper, own.wallpaper);
    EXPECT_FALSE(readDesktopRecord(fx.paths));  // nothing of ours is shown any more

    // A wallpaper the user chose after applying stays when the theme goes.
    Installed again;
    RecordingDesktopHook later;
    ASSERT_TRUE(changeTheme(again.paths, again.N, later).ok);
    later.look.wallpaper = "/home/user/chosen-later.jpg";
    ASSERT_TRUE(deleteTheme(again.paths, again.N, &later));
    EXPECT_EQ(later.look.wallpaper, "/home/user/chosen-later.jpg");
    EXPECT_EQ(later.look.iconTheme, own.iconTheme);
    EXPECT_FALSE(readDesktopRecord(again.paths));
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
    platform::LinuxDesktopHook hook({"ubuntu:GNOME", fx.dir / "icons", std::chrono::seconds(10), {}, {}, false});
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

    platform::LinuxDesktopHook kde({"KDE", fx.dir / "icons", std::chrono::seconds(10), {}, {}, false});
    EXPECT_TRUE(changeTheme(fx.paths, fx.N, kde).ok);
    platform::LinuxDesktopHook xfce({"XFCE", fx.dir / "icons", std::chrono::seconds(10), {}, {}, false});
    EXPECT_TRUE(changeTheme(fx.paths, fx.N, xfce).ok);
    platform::LinuxDesktopHook lxqt({"LXQt", fx.dir / "icons", std::chrono::seconds(10), {}, {}, false});
    changeTheme(fx.paths, fx.N, lxqt);
    const std::string calls = readText(log);
    EXPECT_NE(calls.find("plasma-apply-wallpaperimage " + wallpaper + "\n"), std::string::npos) << calls;
    EXPECT_NE(calls.find("plasma-changeicons Kalimo-海边\n"), std::string::npos) << calls;
    EXPECT_NE(calls.find("xfconf-query -c xfce4-desktop -p /backdrop/screen0/monitor0/workspace0/last-image -n -t string -s " + wallpaper), std::string::npos) << calls;
    EXPECT_NE(calls.find("xfconf-query -c xsettings -p /Net/IconThemeName -s Kalimo-海边\n"), std::string::npos) << calls;
    EXPECT_NE(calls.find("pcmanfm-qt --set-wallpaper=" + wallpaper + "\n"), std::string::npos) << calls;

    fs::remove(log);
    platform::LinuxDesktopHook unknown({"Sway", fx.dir / "icons2", std::chrono::seconds(10), {}, {}, false});
    const ApplyReport report = changeTheme(fx.paths, fx.N, unknown);
    EXPECT_FALSE(report.ok);
    EXPECT_NE(report.message.find("没有做任何设置"), std::string::npos) << report.message;
    EXPECT_FALSE(fs::exists(log));
    EXPECT_FALSE(fs::exists(fx.dir / "icons2"));
}

// A fixture file in folders made as needed.
void writeNested(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    writeText(file, text);
}

// Settings schemas of the desktops whose own packages are not installed here, with the keys the
// hook uses (GNOME's come with gsettings-desktop-schemas).
constexpr const char* kDesktopSchemas = R"(<schemalist>
 <schema id="org.cinnamon.desktop.background" path="/org/cinnamon/desktop/background/">
  <key name="picture-uri" type="s"><default>'file:///usr/share/backgrounds/default.jpg'</default></key></schema>
 <schema id="org.cinnamon.desktop.interface" path="/org/cinnamon/desktop/interface/">
  <key name="icon-theme" type="s"><default>'Mint-Y'</default></key></schema>
 <schema id="org.mate.background" path="/org/mate/desktop/background/">
  <key name="picture-filename" type="s"><default>''</default></key></schema>
 <schema id="org.mate.interface" path="/org/mate/desktop/interface/">
  <key name="icon-theme" type="s"><default>'menta'</default></key></schema>
 <schema id="org.ukui.style" path="/org/ukui/style/">
  <key name="icon-theme-name" type="s"><default>'ukui-icon-theme-default'</default></key></schema>
 <schema id="com.deepin.dde.appearance" path="/com/deepin/dde/appearance/">
  <key name="background-uris" type="as"><default>[]</default></key>
  <key name="icon-theme" type="s"><default>'bloom'</default></key></schema>
</schemalist>
)";

// Stand-ins for the desktops' own tools: each keeps its setting in the file the real desktop
// keeps it in (or a state file), so that the hook reads back what it set.
void writeDesktopStubs(const fs::path& bin, const fs::path& state, const fs::path& config, const fs::path& home) {
    fs::create_directories(bin);
    fs::create_directories(state);
    fs::create_directories(config);
    const std::vector<std::pair<std::string, std::string>> stubs = {
        {"xfconf-query", "c= p= v= mode=get\n"
                         "while [ $# -gt 0 ]; do case \"$1\" in -c) c=$2; shift;; -p) p=$2; shift;; -s) v=$2; mode=set; shift;;\n"
                         "  -t) shift;; -l) mode=list;; -r) mode=reset;; esac; shift; done\n"
                         "f=\"" + state.string() + "/$(echo \"$c$p\" | tr / _)\"\n"
                         "case $mode in\n"
                         "  list) [ \"$c\" = xfce4-desktop ] && echo /backdrop/screen0/monitor0/workspace0/last-image; exit 0;;\n"
                         "  get) [ -f \"$f\" ] || exit 1; cat \"$f\"; echo;;\n"
                         "  set) printf %s \"$v\" > \"$f\";;\n"
                         "  reset) rm -f \"$f\";;\n"
                         "esac\n"},
        {"plasma-apply-wallpaperimage", "printf '[Containments][1][Wallpaper][org.kde.image][General]\\nImage=file://%s\\n' \"$1\" > '" +
                                            (config / "plasma-org.kde.plasma.desktop-appletsrc").string() + "'\n"},
        {"plasma-changeicons", "printf '[Icons]\\nTheme=%s\\n' \"$1\" > '" + (config / "kdeglobals").string() + "'\n"},
        {"pcmanfm-qt", "mkdir -p '" + (config / "pcmanfm-qt/lxqt").string() + "'\nprintf '[Desktop]\\nWallpaper=%s\\n' \"${1#--set-wallpaper=}\" > '" +
                           (config / "pcmanfm-qt/lxqt/settings.conf").string() + "'\n"},
        {"pcmanfm", "mkdir -p '" + (config / "pcmanfm/LXDE").string() + "'\nprintf '[*]\\nwallpaper=%s\\n' \"${1#--set-wallpaper=}\" > '" +
                        (config / "pcmanfm/LXDE/desktop-items-0.conf").string() + "'\n"},
        {"feh", "printf \"#!/bin/sh\\nfeh --no-fehbg --bg-fill '%s'\\n\" \"$2\" > '" + (home / ".fehbg").string() + "'\n"},
    };
    for (const auto& [name, body] : stubs) {
        writeText(bin / name, "#!/bin/sh\n" + body);
        fs::permissions(bin / name, fs::perms::owner_all);
    }
}

TEST(ThemeLibrary, InstallApplyDeleteGivesEachDesktopItsOwnLookBack) {
    if (!fs::exists("/usr/bin/gsettings") || !fs::exists("/usr/bin/glib-compile-schemas"))
        GTEST_SKIP() << "gsettings is not installed";
    using Look = std::pair<std::string, std::string>;  // the wallpaper and icon theme as the desktop stores them
    struct Fx {
        Installed theme;
        fs::path config = theme.dir / "config", state = theme.dir / "state", home = theme.dir.path();
    };
    auto gget = [](const char* schema, const char* key) {
        const RunResult r = runProgram("/usr/bin/gsettings", {"get", schema, key});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    };
    auto gset = [](const char* schema, const char* key, const std::string& value) {
        const RunResult r = runProgram("/usr/bin/gsettings", {"set", schema, key, value});
        ASSERT_EQ(r.status, 0) << r.err;
    };
    auto fileText = [](const fs::path& file) { return fs::exists(file) ? readText(file) : std::string("<none>"); };
    auto xfconfFile = [](const Fx& fx, const std::string& name) { return fx.state / name; };
    const std::string own = "/home/user/自己的 背景.jpg";
    const std::string ownUri = "file:///home/user/%E8%87%AA%E5%B7%B1%E7%9A%84%20%E8%83%8C%E6%99%AF.jpg";
    struct Case {
        const char* desktop;
        bool x11;
        bool selectsIcons;
        std::function<void(const Fx&)> seed;  // the user's own look
        std::function<Look(const Fx&)> look;
    };
    const std::vector<Case> cases = {
        {"ubuntu:GNOME", false, true,
         [&](const Fx&) { gset("org.gnome.desktop.background", "picture-uri", "'" + ownUri + "'");
                          gset("org.gnome.desktop.interface", "icon-theme", "'Own'"); },
         [&](const Fx&) { return Look{gget("org.gnome.desktop.background", "picture-uri"), gget("org.gnome.desktop.interface", "icon-theme")}; }},
        {"X-Cinnamon", false, true, [&](const Fx&) { gset("org.cinnamon.desktop.interface", "icon-theme", "'Own'"); },
         [&](const Fx&) { return Look{gget("org.cinnamon.desktop.background", "picture-uri"), gget("org.cinnamon.desktop.interface", "icon-theme")}; }},
        {"MATE", false, true,
         [&](const Fx&) { gset("org.mate.background", "picture-filename", "'" + own + "'"); },
         [&](const Fx&) { return Look{gget("org.mate.background", "picture-filename"), gget("org.mate.interface", "icon-theme")}; }},
        {"UKUI", false, true,
         [&](const Fx&) { gset("org.mate.background", "picture-filename", "'" + own + "'");
                          gset("org.ukui.style", "icon-theme-name", "'Own'"); },
         [&](const Fx&) { return Look{gget("org.mate.background", "picture-filename"), gget("org.ukui.style", "icon-theme-name")}; }},
        {"Deepin", false, true,
         [&](const Fx&) { gset("com.deepin.dde.appearance", "background-uris", "['" + ownUri + "']"); },
         [&](const Fx&) { return Look{gget("com.deepin.dde.appearance", "background-uris"), gget("com.deepin.dde.appearance", "icon-theme")}; }},
        {"XFCE", false, true,
         [&](const Fx& fx) { writeNested(xfconfFile(fx, "xfce4-desktop_backdrop_screen0_monitor0_workspace0_last-image"), own);
                             writeNested(xfconfFile(fx, "xsettings_Net_IconThemeName"), "Own"); },
         [&](const Fx& fx) { return Look{fileText(xfconfFile(fx, "xfce4-desktop_backdrop_screen0_monitor0_workspace0_last-image")),
                                         fileText(xfconfFile(fx, "xsettings_Net_IconThemeName"))}; }},
        {"KDE", false, true,
         [&](const Fx& fx) { writeNested(fx.config / "plasma-org.kde.plasma.desktop-appletsrc",
                                       "[Containments][1][Wallpaper][org.kde.image][General]\nImage=file://" + own + "\n");
                             writeNested(fx.config / "kdeglobals", "[Icons]\nTheme=Own\n"); },
         [&](const Fx& fx) { return Look{fileText(fx.config / "plasma-org.kde.plasma.desktop-appletsrc"), fileText(fx.config / "kdeglobals")}; }},
        {"LXQt", false, false,
         [&](const Fx& fx) { writeNested(fx.config / "pcmanfm-qt/lxqt/settings.conf", "[Desktop]\nWallpaper=" + own + "\n"); },
         [&](const Fx& fx) { return Look{fileText(fx.config / "pcmanfm-qt/lxqt/settings.conf"), ""}; }},
        {"LXDE", false, false,
         [&](const Fx& fx) { writeNested(fx.config / "pcmanfm/LXDE/desktop-items-0.conf", "[*]\nwallpaper=" + own + "\n"); },
         [&](const Fx& fx) { return Look{fileText(fx.config / "pcmanfm/LXDE/desktop-items-0.conf"), ""}; }},
        {"i3", true, false,
         [&](const Fx& fx) { writeNested(fx.home / ".fehbg", "#!/bin/sh\nfeh --no-fehbg --bg-fill '" + own + "'\n"); },
         [&](const Fx& fx) { return Look{fileText(fx.home / ".fehbg"), ""}; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desktop);
        Fx fx;
        fs::create_directories(fx.theme.dir / "schemas");
        writeText(fx.theme.dir / "schemas" / "kalimo-test-desktops.gschema.xml", kDesktopSchemas);
        ASSERT_EQ(runProgram("/usr/bin/glib-compile-schemas", {(fx.theme.dir / "schemas").string()}).status, 0);
        writeDesktopStubs(fx.theme.dir / "bin", fx.state, fx.config, fx.home);
        ScopedEnv env;
        env.set("GSETTINGS_BACKEND", "keyfile");
        env.set("GSETTINGS_SCHEMA_DIR", (fx.theme.dir / "schemas").string());
        env.set("XDG_CONFIG_HOME", fx.config.string());
        env.set("PATH", (fx.theme.dir / "bin").string() + ":/usr/bin:/bin");
        c.seed(fx);
        const Look before = c.look(fx);

        platform::LinuxDesktopHook hook({c.desktop, fx.theme.dir / "icons", std::chrono::seconds(10), fx.home, fx.config, c.x11});
        const ApplyReport applied = changeTheme(fx.theme.paths, fx.theme.N, hook);
        const Look during = c.look(fx);
        EXPECT_NE(during.first.find("WallPapers/wallPaper.jpg"), std::string::npos) << during.first;
        if (c.selectsIcons) {
            EXPECT_TRUE(applied.ok) << applied.message;
            EXPECT_NE(during.second.find("Kalimo-海边"), std::string::npos) << during.second;
        } else {
            EXPECT_NE(applied.message.find("图标主题"), std::string::npos) << applied.message;
        }

        ApplyReport restored;
        ASSERT_TRUE(deleteTheme(fx.theme.paths, fx.theme.N, &hook, &restored));
        EXPECT_TRUE(restored.ok) << restored.message;
        EXPECT_EQ(c.look(fx), before);
        EXPECT_FALSE(fs::exists(fx.theme.paths.desktopRecordFile()));
    }
}

TEST(ThemeLibrary, HungToolIsStoppedAtItsTimeOut) {
    Installed fx;
    const fs::path bin = fx.dir / "bin";
    fs::create_directories(bin);
    writeText(bin / "plasma-apply-wallpaperimage", "#!/bin/sh\nexec sleep 30\n");
    fs::permissions(bin / "plasma-apply-wallpaperimage", fs::perms::owner_all);
    ScopedEnv env;
    env.set("PATH", bin.string() + ":/usr/bin:/bin");
    platform::LinuxDesktopHook kde({"KDE", fx.dir / "icons", std::chrono::milliseconds(300), {}, {}, false});
    const auto start = std::chrono::steady_clock::now();
    const ApplyReport report = changeTheme(fx.paths, fx.N, kde);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(report.ok);
    EXPECT_NE(report.message.find("桌面背景"), std::string::npos) << report.message;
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
    EXPECT_EQ(platform::desktopKindFor("sway", true), DesktopKind::PlainX11);
    EXPECT_EQ(platform::desktopKindFor("Deepin"), DesktopKind::Deepin);
    EXPECT_EQ(platform::desktopKindFor("DDE"), DesktopKind::Deepin);
    EXPECT_EQ(platform::desktopKindFor("UKUI"), DesktopKind::Ukui);
    EXPECT_EQ(platform::desktopKindFor("LXDE"), DesktopKind::Lxde);
    EXPECT_EQ(platform::desktopKindFor(""), DesktopKind::Unknown);
    EXPECT_EQ(platform::gvariantString("it's a\\b"), "'it\\'s a\\\\b'");
    EXPECT_EQ(platform::firstGVariantString("'it\\'s a\\\\b'\n"), "it's a\\b");
    EXPECT_EQ(platform::firstGVariantString("['file:///a b.jpg', 'x']"), "file:///a b.jpg");
    EXPECT_EQ(platform::firstGVariantString("@as []"), std::nullopt);
}

}  // namespace
}  // namespace kalimo::test
