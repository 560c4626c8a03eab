#pragma once
// The .theme description a template carries: edited for the theme's name at install, written
// beside the theme folder, and read back by the system that applies it (at most 1 MiB). Template
// items come from downloads: the reader bounds every size before it copies or edits anything.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kalimo::themes {

// The most the system reads back of a .theme file.
inline constexpr std::size_t kMaxDescriptionBytes = 1u << 20;

struct ThemeDescription {
    std::string text;         // UTF-8, edited
    std::string stored;       // the bytes to write (GB18030), at most kMaxDescriptionBytes
    std::string displayName;  // [Theme] DisplayName, when there is one
    std::string wallpaper;    // [Control Panel\Desktop] Wallpaper, as written (a Windows path)
};

// The description text with " 站长主题" and "站长主题" removed and every TITLE replaced by N.
// Linear in the size of the text whatever it holds.
std::string editDescription(std::string_view text, std::string_view title, std::string_view fullName);

// Decodes and edits a description item for theme `fullName`; nothing when the item or the edited
// text is larger than kMaxDescriptionBytes, or holds a NUL byte (no text file of the system does).
std::optional<ThemeDescription> readThemeDescription(std::span<const std::uint8_t> item, std::string_view title,
                                                     std::string_view fullName);

}  // namespace kalimo::themes
