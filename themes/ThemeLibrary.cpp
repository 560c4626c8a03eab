#include "themes/ThemeLibrary.h"

#include "core/ConfigStore.h"
#include "core/IniDocument.h"
#include "themes/PhotoIcon.h"
#include "themes/ThemeNames.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace kalimo::themes {

namespace fs = std::filesystem;

ThemePaths themePathsFor(const fs::path& programDir, const ConfigStore& config) {
    ThemePaths paths;
    paths.workDir = programDir / "Data" / "主题制作";
    const std::string configured = config.readString("CONFIG", "WINDOWS_DIR");
    if (!configured.empty()) {
        paths.windowsDir = fs::path(configured);
        paths.defaultWindowsDir = false;
    } else {
        paths.windowsDir = programDir / "Data" / "Windows";
    }
    paths.stateDir = programDir;
    return paths;
}

bool isListedThemeFile(std::string_view name) {
    if (name.size() <= 6 || !equalsNoCase(name.substr(name.size() - 6), ".theme")) return false;
    std::string lower(name.substr(1));
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return lower.find("kalimo") != std::string::npos;
}

namespace {

std::string modifiedText(const fs::path& file) {
    std::error_code ec;
    const auto written = fs::last_write_time(file, ec);
    if (ec) return "2000-01-01 00:00:00";
    // file_clock and system_clock differ by a fixed offset; take it from the two clocks' now.
    const auto system = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        written - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
    const std::time_t t = std::chrono::system_clock::to_time_t(system);
    std::tm local{};
    if (!localtime_r(&t, &local)) return "2000-01-01 00:00:00";
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

}  // namespace

std::vector<InstalledTheme> listInstalledThemes(const fs::path& themesDir) {
    std::vector<InstalledTheme> themes;
    std::error_code ec;
    for (fs::directory_iterator it(themesDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || !isListedThemeFile(name)) continue;
        InstalledTheme theme;
        theme.fullName = name.substr(0, name.size() - 6);
        theme.displayName = displayThemeName(theme.fullName);
        theme.modified = modifiedText(it->path());
        themes.push_back(std::move(theme));
    }
    std::stable_sort(themes.begin(), themes.end(), [](const InstalledTheme& a, const InstalledTheme& b) {
        return a.modified != b.modified ? a.modified < b.modified : a.fullName < b.fullName;
    });
    return themes;
}

std::string themeRowNumber(std::size_t index) {
    char text[16];
    std::snprintf(text, sizeof text, "% 3d", int(index + 1));
    return text;
}

std::string iconThemeIdFor(const std::string& fullName) { return std::string(kProductName) + "-" + displayThemeName(fullName); }

ThemeApplyRequest applyRequestFor(const ThemePaths& paths, const std::string& fullName) {
    ThemeApplyRequest request;
    request.iconThemeId = iconThemeIdFor(fullName);
    const fs::path folder = paths.themesDir() / fullName;
    const fs::path wallpaper = folder / "WallPapers" / "wallPaper.jpg";
    if (isRegularFile(wallpaper)) request.wallpaper = wallpaper;
    for (int i = 0; i < 5; ++i) {
        const fs::path icon = folder / "ico" / (std::to_string(i + 1) + ".ico");
        // Only icons made from photos: a template's own icon of that name is in another layout.
        auto bytes = readWholeFile(icon, kIconFileBytes);
        if (bytes && readIconFile(*bytes)) request.icons[std::size_t(i)] = icon;
    }
    return request;
}

namespace {

constexpr const char* kRecordSection = "DESKTOP";

// A value the record can hold: one line.
bool recordable(const std::string& value) { return value.find_first_of("\r\n") == std::string::npos; }

bool writeDesktopRecord(const ThemePaths& paths, const DesktopLook& look) {
    IniDocument doc;
    doc.set(kRecordSection, "DESKTOP", look.desktop);
    if (look.hasWallpaper) doc.set(kRecordSection, "WALLPAPER", look.wallpaper);
    if (look.hasIconTheme) doc.set(kRecordSection, "ICON_THEME", look.iconTheme);
    std::error_code ec;
    fs::create_directories(paths.desktopRecordFile().parent_path(), ec);
    return writeFileAtomic(paths.desktopRecordFile(), doc.serialize());
}

// Whether a wallpaper the desktop shows is one of an installed (or deleted) theme of ours.
bool insideThemes(const ThemePaths& paths, const std::string& wallpaper, const std::string& fullName = {}) {
    if (wallpaper.empty()) return false;
    const fs::path root = fullName.empty() ? paths.themesDir() : paths.themesDir() / fullName;
    const std::string prefix = root.lexically_normal().string() + "/";
    const std::string file = fs::path(wallpaper).lexically_normal().string();
    return file.rfind(prefix, 0) == 0;
}

bool ourIconTheme(const std::string& id) { return id.rfind(std::string(kProductName) + "-", 0) == 0; }

}  // namespace

std::optional<DesktopLook> readDesktopRecord(const ThemePaths& paths) {
    auto bytes = readWholeFile(paths.desktopRecordFile(), 64 * 1024);
    if (!bytes) return std::nullopt;
    const IniDocument doc = IniDocument::parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    auto desktop = doc.get(kRecordSection, "DESKTOP");
    if (!desktop) return std::nullopt;
    DesktopLook look;
    look.desktop = *desktop;
    if (auto v = doc.get(kRecordSection, "WALLPAPER")) {
        look.hasWallpaper = true;
        look.wallpaper = *v;
    }
    if (auto v = doc.get(kRecordSection, "ICON_THEME")) {
        look.hasIconTheme = true;
        look.iconTheme = *v;
    }
    return look;
}

ApplyReport changeTheme(const ThemePaths& paths, const std::string& fullName, DesktopThemeHook& hook) {
    std::error_code ec;
    const bool installed = !fullName.empty() && plainThemeEntryName(fullName) &&
                           fs::is_directory(paths.themesDir() / fullName, ec) &&
                           isRegularFile(paths.themesDir() / (fullName + ".theme"));
    if (installed) {
        const ThemeApplyRequest request = applyRequestFor(paths, fullName);
        if (!readDesktopRecord(paths)) {
            // The desktop's own look, before the first change of ours. What already is ours (a
            // record lost with an earlier program folder) is no look to go back to: the default.
            DesktopLook look = hook.current();
            if (look.hasWallpaper && (insideThemes(paths, look.wallpaper) || !recordable(look.wallpaper)))
                look.wallpaper.clear();
            if (look.hasIconTheme && (ourIconTheme(look.iconTheme) || !recordable(look.iconTheme)))
                look.iconTheme.clear();
            if ((look.hasWallpaper || look.hasIconTheme) && !writeDesktopRecord(paths, look)) {
                ApplyReport report;
                report.message = "无法保存桌面原来的设置（" + paths.desktopRecordFile().string() + "），主题未应用";
                return report;
            }
        }
        return hook.apply(request);
    }
    ApplyReport report;
    report.ok = hook.openAppearanceSettings();
    report.message = report.ok ? "已打开桌面的外观设置" : "找不到该主题，也没有安装桌面外观设置程序";
    return report;
}

ApplyReport giveDesktopBack(const ThemePaths& paths, const std::string& fullName, DesktopThemeHook& hook, bool* restored) {
    if (restored) *restored = false;
    ApplyReport report;
    report.ok = true;
    const auto record = readDesktopRecord(paths);
    if (!record) return report;
    const DesktopLook now = hook.current();
    DesktopLook back;
    back.desktop = record->desktop;
    back.hasWallpaper = record->hasWallpaper && now.hasWallpaper && insideThemes(paths, now.wallpaper, fullName);
    back.wallpaper = record->wallpaper;
    back.hasIconTheme = record->hasIconTheme && now.hasIconTheme && now.iconTheme == iconThemeIdFor(fullName);
    back.iconTheme = record->iconTheme;
    if (back.hasWallpaper || back.hasIconTheme) {
        report = hook.restore(back);
        if (restored) *restored = true;
    }
    // Once nothing of ours is shown, the next theme applied reads the desktop's look afresh.
    const DesktopLook after = (back.hasWallpaper || back.hasIconTheme) ? hook.current() : now;
    const bool oursInUse = (after.hasWallpaper && insideThemes(paths, after.wallpaper)) ||
                           (after.hasIconTheme && ourIconTheme(after.iconTheme));
    if (report.ok && !oursInUse) removeQuietly(paths.desktopRecordFile());
    return report;
}

bool deleteTheme(const ThemePaths& paths, const std::string& fullName, DesktopThemeHook* hook, ApplyReport* restoreReport) {
    if (!plainThemeEntryName(fullName)) return false;
    if (hook) {
        ApplyReport report = giveDesktopBack(paths, fullName, *hook);
        if (restoreReport) *restoreReport = std::move(report);
    }
    std::error_code ec;
    fs::remove_all(paths.themesDir() / fullName, ec);
    fs::remove(paths.themesDir() / (fullName + ".theme"), ec);
    fs::remove_all(paths.cursorsDir() / fullName, ec);
    if (hook) hook->removeIconTheme(iconThemeIdFor(fullName));
    return true;
}

}  // namespace kalimo::themes
