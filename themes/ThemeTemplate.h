#pragma once
// Theme templates (.Theme_): a fixed 11 705-byte header with a table of up to 100 items (kind,
// name, offset, length), a scramble byte, then the item data. Templates come from downloads, so
// the reader checks every offset, length, name and setting before anything uses them; a template
// that passes readThemeTemplate can be installed without further bounds checks.

#include "core/FileIO.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kalimo::themes {

inline constexpr std::size_t kMaxThemeItems = 100;
inline constexpr std::size_t kThemeNameBytes = 100;
inline constexpr std::size_t kThemeKindOffset = 4;
inline constexpr std::size_t kThemeNameOffset = 104;
inline constexpr std::size_t kThemeItemOffsetTable = 10104;
inline constexpr std::size_t kThemeItemLengthTable = 10504;
inline constexpr std::size_t kThemeScrambleOffset = 11704;
inline constexpr std::size_t kThemeDataOffset = 11705;
// Larger files are not templates (the biggest known ones are a few tens of MiB).
inline constexpr std::uintmax_t kMaxThemeTemplateBytes = 256u << 20;
// Largest start-page area a template may ask for.
inline constexpr int kMaxStartPageSide = 4096;

enum class ThemeItemKind : std::uint8_t {
    Icon = 0xC9,
    Cursor = 0xCA,
    Wallpaper = 0xCC,
    VisualStyle = 0xCD,
    Settings = 0xCE,
    Description = 0xCF,
    Frame = 0xD2,
    Mask = 0xD3,
    Language = 0xDD,
};

inline constexpr int kXpClass = 51;
inline constexpr int kWin7Class = 61;

struct ThemeItem {
    std::uint8_t kind = 0;
    std::string name;  // UTF-8; for icons, cursors and language files a checked relative name
    std::uint64_t offset = 0;  // absolute, in the file
    std::uint64_t length = 0;
};

// One region of the style file filled from the composed start-page picture.
struct CutRegion {
    std::int64_t target = 0;      // byte offset in the style file
    std::int64_t sourceByte = 0;  // byte offset within a composed row (4 bytes a pixel)
    std::int64_t top = 0;         // rows left out at the top of the picture
    std::int64_t width = 0;       // pixels
    std::int64_t height = 0;      // rows
};

inline constexpr std::array<const char*, 5> kCutKeys{"CUT_TOP", "CUT_BUTTOM", "CUT_LEFT", "CUT_RIGHT", "CUT_MID"};

struct ThemeSettings {
    std::string title;                 // UTF-8, never empty
    std::array<int, 3> keyColor{};     // in the byte order of the pictures: blue, green, red
    int width = 0, height = 0;         // start-page picture area
    std::array<CutRegion, 5> cuts{};   // in kCutKeys order
    std::string iniText;               // the settings as stored (GB18030), unscrambled
};

struct ThemeTemplate {
    Bytes data;
    int themeClass = 0;
    std::uint8_t scramble = 0;
    std::vector<ThemeItem> items;
    ThemeSettings settings;

    std::span<const std::uint8_t> bytes(const ThemeItem& item) const {
        return {data.data() + item.offset, static_cast<std::size_t>(item.length)};
    }
    // The first item of a kind, or nothing.
    const ThemeItem* first(ThemeItemKind kind) const;
    std::vector<const ThemeItem*> all(ThemeItemKind kind) const;
};

// The message every damaged template gives.
inline constexpr const char* kFormatErrorText = "主题文件格式错误!";

struct ThemeReadResult {
    std::optional<ThemeTemplate> theme;
    std::string reason;  // for logs and the tool: what exactly was wrong
};

// Checks and reads template bytes. A template is refused when a table entry points outside the
// file, a written item's name is not one optional plain folder plus a plain file name, the
// settings are missing or TITLE is empty, KEY_COLOR, W, H or a CUT region is malformed or lies
// outside the style file or the picture area, or the pictures the start page needs are missing.
ThemeReadResult readThemeTemplate(Bytes data);
ThemeReadResult readThemeTemplateFile(const std::filesystem::path& file);

// An item name as stored ("ico\\a.ico" or "a.ico") to a relative path, or nothing when it could
// leave its folder: one optional folder plus a file name, neither "." nor "..", no '/', ':',
// control characters or empty parts.
std::optional<std::filesystem::path> plainItemPath(const std::string& name);

// Building templates from a folder, for theme authors (layout in docs/THEMES.md).
struct ThemePackResult {
    bool ok = false;
    std::string error;
    std::size_t items = 0;
};
ThemePackResult packThemeTemplate(const std::filesystem::path& dir, const std::filesystem::path& out,
                                  int themeClass);

// Template bytes from items given in memory (the packer's core; tests build fixtures with it).
struct ThemePackItem {
    std::uint8_t kind;
    std::string name;   // UTF-8, stored as GB18030
    Bytes data;         // the settings item is given plain and stored scrambled
};
std::optional<Bytes> buildThemeTemplate(int themeClass, std::uint8_t scramble,
                                        const std::vector<ThemePackItem>& items, std::string* error = nullptr);

}  // namespace kalimo::themes
