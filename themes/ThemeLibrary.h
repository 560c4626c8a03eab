#pragma once
// Where installed themes live and the list of them: the theme page, the theme manager and
// kalimo-tool share these.

#include "themes/DesktopThemeHook.h"

#include <filesystem>
#include <optional>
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
    std::filesystem::path stateDir;    // where the desktop's own look is kept (empty: windowsDir)
    std::filesystem::path themesDir() const { return windowsDir / "Resources" / "Themes"; }
    std::filesystem::path cursorsDir() const { return windowsDir / "Cursors"; }
    // The wallpaper and icon theme the desktop had before Kalimo first changed them.
    std::filesystem::path desktopRecordFile() const { return (stateDir.empty() ? windowsDir : stateDir) / "themeDesktop.ini"; }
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
// chosen) opens the desktop's appearance settings. Returns what was done, for the tool. Before
// the first theme of ours is applied, the desktop's own look is kept in desktopRecordFile().
ApplyReport changeTheme(const ThemePaths& paths, const std::string& fullName, DesktopThemeHook& hook);

// The kept look, or nothing when Kalimo has not changed the desktop (or the record is unreadable).
std::optional<DesktopLook> readDesktopRecord(const ThemePaths& paths);

// Puts the kept look back for whatever of the desktop still shows theme N (its wallpaper, its
// icon theme); a part the user has changed since stays. The record goes once nothing of ours is
// in use. `restored` is set when something was put back.
ApplyReport giveDesktopBack(const ThemePaths& paths, const std::string& fullName, DesktopThemeHook& hook,
                            bool* restored = nullptr);

// "删除": gives the desktop back when it shows theme N, then removes the folder T/N, the file
// T/N.theme, the cursor folder N and the exported icon theme. False (nothing deleted) when N is
// not one plain name.
bool deleteTheme(const ThemePaths& paths, const std::string& fullName, DesktopThemeHook* hook,
                 ApplyReport* restoreReport = nullptr);

}  // namespace kalimo::themes
