#pragma once
// Installing a theme: every check before anything is written, the new theme built beside an
// installed one of the same name and swapped in only once it is complete.

#include "themes/ThemeDescription.h"
#include "themes/ThemeLibrary.h"
#include "themes/ThemeTemplate.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>

namespace kalimo::themes {

struct IconChoice {
    std::filesystem::path photo;  // a JPEG
    int x = 0, y = 0, side = 0;   // the square, in photo pixels
};

struct InstallRequest {
    std::filesystem::path templateFile;
    std::string name;                                  // as typed
    std::optional<std::filesystem::path> wallpaper;    // nothing: the template's ("缺省")
    std::optional<std::filesystem::path> startPicture; // nothing: the template's start page
    int slider = 50;                                   // 0-100
    std::array<std::optional<IconChoice>, 5> icons;    // photo icons 1-5
};

struct InstallResult {
    bool ok = false;
    std::string message;            // the text to show (an error, or the work-folder notice)
    std::string fullName;
    std::filesystem::path themeFile;  // T/N.theme (or in the work folder)
    bool inWorkFolder = false;        // Win7 class, T not writable: the user copies the files
    std::filesystem::path outputDir;  // T or the work folder
};

// `loaded`, when given, is the template already read at choice (saves reading it again).
InstallResult installTheme(const InstallRequest& request, const ThemePaths& paths,
                           const ThemeTemplate* loaded = nullptr);

}  // namespace kalimo::themes
