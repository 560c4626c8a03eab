#pragma once
// Theme names, the class check and the maker's texts.

#include <optional>
#include <string>
#include <string_view>

namespace kalimo::themes {

inline constexpr const char* kProductName = "Kalimo";

// The typed name padded with blanks to 20 characters (as stored text, GB18030 bytes), followed
// by the product name: the name of the theme folder, style file and .theme file.
std::string fullThemeName(std::string_view typed);
// What the lists show: the full name without the product name at its end and without blanks.
std::string displayThemeName(std::string_view fullName);
// A name the user may type: not blank, at most 150 bytes, and no '/', '\\' or control characters
// (it names folders).
bool validThemeName(std::string_view typed);
// A full name taken from the user or a list that names exactly one entry of the theme folder.
bool plainThemeEntryName(std::string_view fullName);

// The maker's messages in the XP and the Win7 wording (the latter ends in a full-width "！").
struct ThemeTexts {
    const char* templateMissing;
    const char* wallpaperMissing;
    const char* startMissing;
    const char* nameMissing;
    const char* themeFolderMissing;
    const char* descriptionUnreadable;
};
const ThemeTexts& themeTexts(bool win7);

// Whether a template of `themeClass` may be installed on a system of version major × 10 + minor;
// nothing means it may, else the refusal text. The Linux desktops take both classes: pass no
// version. Classes other than 51 and 61 are always refused as a damaged template.
std::optional<std::string> classRefusal(int themeClass, std::optional<int> systemVersion);

}  // namespace kalimo::themes
