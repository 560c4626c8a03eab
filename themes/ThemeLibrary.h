#pragma once
// Where installed themes live and the list of them: the theme page, the theme manager and
// kalimo-tool share these.

#include "themes/DesktopThemeHook.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kalimo {
class ConfigStore;
}

namespace kalimo::themes {

struct ThemePaths {
    std::filesystem::path windowsDir;  // stands for the Windows directory of the design
    std::filesystem::path workDir;     // "Data/主题制作": fallback output of Win7-class themes
    bool defaultWindowsDir = true;     // ours, so created when missing
    std::filesystem::path themesDir() const { return windowsDir / "Resources" / "Themes"; }
    std::filesystem::path cursorsDir() const { return windowsDir / "Cursors"; }
};

// `<programDir>/Data/Windows` unless CONFIG WINDOWS_DIR names another folder.
ThemePaths themePathsFor(const std::filesystem::path& programDir, const ConfigStore& config);

struct InstalledTheme {
    std::string fullName;     // file name without ".theme"
    std::string displayName;
    std::string modified;     // "%Y-%m-%d %H:%M:%S", the sort key
};

// A file name the lists take: longer than 6 characters, ending in ".theme" and holding the product
// name after its first character (letter case ignored).
bool isListedThemeFile(std::string_view fileName);
// The installed themes of T, oldest first.
std::vector<InstalledTheme> listInstalledThemes(const std::filesystem::path& themesDir);
// The "序号" column text of row `index` (0-based).
std::string themeRowNumber(std::size_t index);

// The exported icon theme's folder name for a theme.
std::string iconThemeIdFor(const std::string& fullName);
// What applying theme N sets: its wallpaper and the photo icons it holds.
ThemeApplyRequest applyRequestFor(const ThemePaths& paths, const std::string& fullName);

// "更换主题": applies theme N when its folder and .theme file exist, otherwise (or with no theme
// chosen) opens the desktop's appearance settings. Returns what was done, for the tool.
ApplyReport changeTheme(const ThemePaths& paths, const std::string& fullName, DesktopThemeHook& hook);

// "删除": the folder T/N, the file T/N.theme, the cursor folder N and the exported icon theme.
// False (nothing deleted) when N is not one plain name.
bool deleteTheme(const ThemePaths& paths, const std::string& fullName, DesktopThemeHook* hook);

}  // namespace kalimo::themes
