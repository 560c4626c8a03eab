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

ApplyReport changeTheme(const ThemePaths& paths, const std::string& fullName, DesktopThemeHook& hook) {
    std::error_code ec;
    const bool installed = !fullName.empty() && plainThemeEntryName(fullName) &&
                           fs::is_directory(paths.themesDir() / fullName, ec) &&
                           isRegularFile(paths.themesDir() / (fullName + ".theme"));
    if (installed) return hook.apply(applyRequestFor(paths, fullName));
    ApplyReport report;
    report.ok = hook.openAppearanceSettings();
    report.message = report.ok ? "opened the desktop's appearance settings"
                               : "no such theme, and no appearance settings program is installed";
    return report;
}

bool deleteTheme(const ThemePaths& paths, const std::string& fullName, DesktopThemeHook* hook) {
    if (!plainThemeEntryName(fullName)) return false;
    std::error_code ec;
    fs::remove_all(paths.themesDir() / fullName, ec);
    fs::remove(paths.themesDir() / (fullName + ".theme"), ec);
    fs::remove_all(paths.cursorsDir() / fullName, ec);
    if (hook) hook->removeIconTheme(iconThemeIdFor(fullName));
    return true;
}

}  // namespace kalimo::themes
