#pragma once
// The theme templates Kalimo ships, drawn here: folders in the layout `kalimo-tool theme pack`
// takes (docs/THEMES.md), one for each class of theme.

#include "demo/DemoArt.h"

#include <filesystem>

namespace kalimo::demo {

struct ThemeSample {
    const char* title;  // TITLE, the template's file name and the name the maker proposes
    int themeClass;     // 51 (XP class, with a start page) or 61 (Win7 class)
};
// "春日花园" (XP class) and "星空夜曲" (Win7 class).
inline constexpr ThemeSample kThemeSamples[] = {{"春日花园", 51}, {"星空夜曲", 61}};

// The start-page area of the XP-class sample, and its frame and mask (blue 255 where the frame
// covers the picture, 0 where the picture shows, the key colour magenta in the cut-off corners).
inline constexpr int kStartPageWidth = 240, kStartPageHeight = 320;
QImage startPageFrame();
QImage startPageMask();

// Writes sample n's template folder into dir (created if missing).
WriteResult writeThemeFolder(const ThemeSample& sample, const std::filesystem::path& dir);

}  // namespace kalimo::demo
