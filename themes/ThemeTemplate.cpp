#include "themes/ThemeTemplate.h"

#include "core/ConfigStore.h"
#include "core/IniDocument.h"
#include "core/TextCodec.h"
#include "platform/JpegCodec.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <set>

namespace kalimo::themes {

namespace fs = std::filesystem;

namespace {

std::uint32_t u16At(const Bytes& b, std::size_t at) { return b[at] | (std::uint32_t(b[at + 1]) << 8); }
std::int32_t i32At(const Bytes& b, std::size_t at) {
    return static_cast<std::int32_t>(b[at] | (std::uint32_t(b[at + 1]) << 8) | (std::uint32_t(b[at + 2]) << 16) |
                                     (std::uint32_t(b[at + 3]) << 24));
}
void putU16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}
void putI32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

bool knownKind(std::uint8_t kind) {
    switch (static_cast<ThemeItemKind>(kind)) {
    case ThemeItemKind::Icon: case ThemeItemKind::Cursor: case ThemeItemKind::Wallpaper:
    case ThemeItemKind::VisualStyle: case ThemeItemKind::Settings: case ThemeItemKind::Description:
    case ThemeItemKind::Frame: case ThemeItemKind::Mask: case ThemeItemKind::Language:
        return true;
    }
    return false;
}

bool writtenUnderItsName(std::uint8_t kind) {
    return kind == std::uint8_t(ThemeItemKind::Icon) || kind == std::uint8_t(ThemeItemKind::Cursor) ||
           kind == std::uint8_t(ThemeItemKind::Language);
}

// Comma-separated whole numbers, exactly `count` of them, each in [lo, hi].
bool parseNumbers(std::string_view text, std::size_t count, std::int64_t lo, std::int64_t hi,
                  std::vector<std::int64_t>& out) {
    out.clear();
    std::size_t start = 0;
    while (true) {
        std::size_t comma = text.find(',', start);
        std::string_view part = trimIni(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
        std::int64_t value = 0;
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || ec != std::errc() || end != part.data() + part.size() || value < lo || value > hi)
            return false;
        out.push_back(value);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return out.size() == count;
}

ThemeReadResult refuse(std::string reason) { return {std::nullopt, std::move(reason)}; }

bool pictureSize(std::span<const std::uint8_t> bytes, int& w, int& h) {
    return jpeg::readSize(bytes.data(), bytes.size(), w, h) && w > 0 && h > 0;
}

}  // namespace

const ThemeItem* ThemeTemplate::first(ThemeItemKind kind) const {
    for (const auto& item : items)
        if (item.kind == std::uint8_t(kind)) return &item;
    return nullptr;
}

std::vector<const ThemeItem*> ThemeTemplate::all(ThemeItemKind kind) const {
    std::vector<const ThemeItem*> found;
    for (const auto& item : items)
        if (item.kind == std::uint8_t(kind)) found.push_back(&item);
    return found;
}

std::optional<fs::path> plainItemPath(const std::string& name) {
    auto plainPart = [](std::string_view part) {
        if (part.empty() || part == "." || part == "..") return false;
        for (unsigned char c : part)
            if (c < 0x20 || c == 0x7F || c == '/' || c == ':') return false;
        // Trailing dots and blanks name the same file as without them on the design's platform.
        return part.back() != ' ' && part.back() != '.';
    };
    const std::size_t slash = name.find('\\');
    if (slash == std::string::npos) {
        if (!plainPart(name)) return std::nullopt;
        return fs::path(name);
    }
    std::string_view folder = std::string_view(name).substr(0, slash);
    std::string_view file = std::string_view(name).substr(slash + 1);
    if (file.find('\\') != std::string_view::npos || !plainPart(folder) || !plainPart(file)) return std::nullopt;
    return fs::path(std::string(folder)) / std::string(file);
}

ThemeReadResult readThemeTemplate(Bytes data) {
    if (data.size() < kThemeDataOffset) return refuse("file shorter than the template header");
    ThemeTemplate theme;
    const std::size_t count = u16At(data, 0);
    if (count > kMaxThemeItems) return refuse("more than 100 items");
    theme.themeClass = static_cast<int>(u16At(data, 2));
    theme.scramble = data[kThemeScrambleOffset];
    const std::uint64_t dataLength = data.size() - kThemeDataOffset;
    for (std::size_t i = 0; i < count; ++i) {
        ThemeItem item;
        item.kind = data[kThemeKindOffset + i];
        const char* rawName = reinterpret_cast<const char*>(data.data() + kThemeNameOffset + i * kThemeNameBytes);
        const std::size_t nameLength = std::find(rawName, rawName + kThemeNameBytes, '\0') - rawName;
        if (nameLength == kThemeNameBytes) return refuse("item " + std::to_string(i + 1) + ": name not terminated");
        item.name = gbToUtf8(std::string_view(rawName, nameLength));
        const std::int32_t offset = i32At(data, kThemeItemOffsetTable + 4 * i);
        const std::int32_t length = i32At(data, kThemeItemLengthTable + 4 * i);
        if (offset < 0 || length < 0 || std::uint64_t(offset) + std::uint64_t(length) > dataLength)
            return refuse("item " + std::to_string(i + 1) + ": data outside the file");
        item.offset = kThemeDataOffset + std::uint64_t(offset);
        item.length = std::uint64_t(length);
        if (!knownKind(item.kind)) continue;  // nothing uses it
        if (writtenUnderItsName(item.kind) && !plainItemPath(item.name))
            return refuse("item " + std::to_string(i + 1) + ": name '" + item.name + "' is not a plain file name");
        theme.items.push_back(std::move(item));
    }
    // Names written into one folder must not need one path as both a file and a folder ("a.ico"
    // and "a.ico\x.ico"), or the install would fail halfway; the photo icons 1.ico-5.ico are
    // files of the icon folder too.
    for (const ThemeItemKind kind : {ThemeItemKind::Icon, ThemeItemKind::Cursor, ThemeItemKind::Language}) {
        std::set<std::string> files, folders;
        if (kind == ThemeItemKind::Icon)
            for (int i = 1; i <= 5; ++i) files.insert(std::to_string(i) + ".ico");
        for (const auto& item : theme.items) {
            if (item.kind != std::uint8_t(kind)) continue;
            const fs::path path = *plainItemPath(item.name);
            if (path.has_parent_path()) folders.insert(path.parent_path().string());
            else files.insert(path.string());
        }
        for (const auto& item : theme.items) {
            if (item.kind != std::uint8_t(kind)) continue;
            const fs::path path = *plainItemPath(item.name);
            if (path.has_parent_path() && files.count(path.parent_path().string()))
                return refuse("item name '" + item.name + "' needs '" + path.parent_path().string() +
                              "' as a folder, and another item (or a photo icon) is a file of that name");
        }
    }
    theme.data = std::move(data);

    const ThemeItem* settingsItem = theme.first(ThemeItemKind::Settings);
    if (!settingsItem) return refuse("no settings item");
    auto settingsBytes = theme.bytes(*settingsItem);
    std::string ini(settingsBytes.size(), '\0');
    for (std::size_t i = 0; i < settingsBytes.size(); ++i)
        ini[i] = static_cast<char>(std::uint8_t(settingsBytes[i] - theme.scramble));
    const IniDocument doc = parseIniBytes(ini);
    ThemeSettings& s = theme.settings;
    s.iniText = std::move(ini);
    s.title = std::string(trimIni(doc.get("THEME", "TITLE").value_or("")));
    // An empty title would make the title replacement of the description never end.
    if (s.title.empty()) return refuse("TITLE is empty");
    std::vector<std::int64_t> numbers;
    if (!parseNumbers(doc.get("THEME", "KEY_COLOR").value_or(""), 3, 0, 255, numbers))
        return refuse("KEY_COLOR is not three numbers 0-255");
    for (int c = 0; c < 3; ++c) s.keyColor[c] = static_cast<int>(numbers[c]);
    if (!parseNumbers(doc.get("THEME", "W").value_or(""), 1, 1, kMaxStartPageSide, numbers))
        return refuse("W is not a width 1-4096");
    s.width = static_cast<int>(numbers[0]);
    if (!parseNumbers(doc.get("THEME", "H").value_or(""), 1, 1, kMaxStartPageSide, numbers))
        return refuse("H is not a height 1-4096");
    s.height = static_cast<int>(numbers[0]);

    const ThemeItem* style = theme.first(ThemeItemKind::VisualStyle);
    if (!style) return refuse("no visual-style item");
    if (!theme.first(ThemeItemKind::Description)) return refuse("no description (.theme) item");
    const std::int64_t rowBytes = std::int64_t(s.width) * 4;
    for (std::size_t r = 0; r < kCutKeys.size(); ++r) {
        const std::string key = kCutKeys[r];
        if (!parseNumbers(doc.get("THEME", key).value_or(""), 5, 0, std::numeric_limits<std::int32_t>::max(), numbers))
            return refuse(key + " is not five numbers");
        CutRegion& cut = s.cuts[r];
        cut = {numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]};
        if (cut.width == 0 || cut.height == 0) continue;
        if (cut.top + cut.height > s.height || cut.sourceByte + cut.width * 4 > rowBytes)
            return refuse(key + " lies outside the start-page picture");
        const std::int64_t stride = (cut.width * 3 + 3) / 4 * 4;
        if (cut.target + (cut.height - 1) * stride + cut.width * 3 > std::int64_t(style->length))
            return refuse(key + " lies outside the style file");
    }

    if (theme.themeClass == kXpClass) {
        // The start page is composed from these two; check them now rather than mid-install.
        const ThemeItem* mask = theme.first(ThemeItemKind::Mask);
        const ThemeItem* frame = theme.first(ThemeItemKind::Frame);
        int w = 0, h = 0;
        if (!mask || !pictureSize(theme.bytes(*mask), w, h)) return refuse("no readable mask picture");
        if (w < s.width || h < s.height) return refuse("mask picture smaller than W x H");
        if (!frame || !pictureSize(theme.bytes(*frame), w, h)) return refuse("no readable frame picture");
    }
    return {std::move(theme), {}};
}

ThemeReadResult readThemeTemplateFile(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return refuse("not a regular file");
    auto bytes = readWholeFile(file, kMaxThemeTemplateBytes);
    if (!bytes) return refuse("cannot be read, or larger than 256 MiB");
    return readThemeTemplate(std::move(*bytes));
}

std::optional<Bytes> buildThemeTemplate(int themeClass, std::uint8_t scramble, const std::vector<ThemePackItem>& items,
                                        std::string* error) {
    auto fail = [&](std::string reason) -> std::optional<Bytes> {
        if (error) *error = std::move(reason);
        return std::nullopt;
    };
    if (items.size() > kMaxThemeItems) return fail("a theme template holds at most 100 items");
    std::uint64_t total = 0;
    for (const auto& item : items) total += item.data.size();
    if (total > std::uint64_t(kMaxThemeTemplateBytes) - kThemeDataOffset) return fail("items larger than 256 MiB");
    Bytes out(kThemeDataOffset, 0);
    out.reserve(kThemeDataOffset + total);
    putU16(out, 0, std::uint32_t(items.size()));
    putU16(out, 2, std::uint32_t(themeClass));
    out[kThemeScrambleOffset] = scramble;
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        const std::string name = utf8ToGb(item.name);
        if (name.size() >= kThemeNameBytes) return fail("item name longer than 99 bytes: " + item.name);
        out[kThemeKindOffset + i] = item.kind;
        std::copy(name.begin(), name.end(), out.begin() + std::ptrdiff_t(kThemeNameOffset + i * kThemeNameBytes));
        putI32(out, kThemeItemOffsetTable + 4 * i, std::uint32_t(offset));
        putI32(out, kThemeItemLengthTable + 4 * i, std::uint32_t(item.data.size()));
        const bool scrambled = item.kind == std::uint8_t(ThemeItemKind::Settings);
        for (std::uint8_t b : item.data) out.push_back(scrambled ? std::uint8_t(b + scramble) : b);
        offset += item.data.size();
    }
    return out;
}

ThemePackResult packThemeTemplate(const fs::path& dir, const fs::path& out, int themeClass) {
    ThemePackResult result;
    if (themeClass != kXpClass && themeClass != kWin7Class) {
        result.error = "the class is 51 (XP) or 61 (Win7)";
        return result;
    }
    std::vector<ThemePackItem> items;
    auto add = [&](ThemeItemKind kind, const fs::path& file, const std::string& name) {
        auto bytes = readWholeFile(file, 64u << 20);
        if (!bytes) {
            result.error = "cannot read " + file.string() + " (or larger than 64 MiB)";
            return false;
        }
        items.push_back({std::uint8_t(kind), name, std::move(*bytes)});
        return true;
    };
    struct Single {
        const char* file;
        ThemeItemKind kind;
        bool required;
    };
    const Single singles[] = {{"theme.ini", ThemeItemKind::Settings, true},
                              {"style.msstyles", ThemeItemKind::VisualStyle, true},
                              {"description.theme", ThemeItemKind::Description, true},
                              {"wallpaper.jpg", ThemeItemKind::Wallpaper, false},
                              {"mask.jpg", ThemeItemKind::Mask, themeClass == kXpClass},
                              {"frame.jpg", ThemeItemKind::Frame, themeClass == kXpClass}};
    std::error_code ec;
    for (const auto& single : singles) {
        const fs::path file = dir / single.file;
        if (!fs::is_regular_file(file, ec)) {
            if (!single.required) continue;
            result.error = std::string("missing ") + single.file;
            return result;
        }
        if (!add(single.kind, file, single.file)) return result;
    }
    struct Folder {
        const char* name;
        ThemeItemKind kind;
    };
    for (const Folder folder : {Folder{"ico", ThemeItemKind::Icon}, Folder{"cur", ThemeItemKind::Cursor},
                                Folder{"en-US", ThemeItemKind::Language}}) {
        const fs::path root = dir / folder.name;
        if (!fs::is_directory(root, ec)) continue;
        std::map<std::string, fs::path> files;  // sorted, so that the output does not depend on the disk's order
        for (const auto& entry : fs::directory_iterator(root, ec)) {
            if (entry.is_regular_file(ec)) {
                files[entry.path().filename().string()] = entry.path();
            } else if (entry.is_directory(ec) && !entry.is_symlink(ec)) {
                for (const auto& inner : fs::directory_iterator(entry.path(), ec))
                    if (inner.is_regular_file(ec))
                        files[entry.path().filename().string() + "\\" + inner.path().filename().string()] = inner.path();
            }
        }
        for (const auto& [name, file] : files) {
            if (!plainItemPath(name)) {
                result.error = "not a plain file name: " + name;
                return result;
            }
            if (!add(folder.kind, file, name)) return result;
        }
    }
    auto bytes = buildThemeTemplate(themeClass, 0x5A, items, &result.error);
    if (!bytes) return result;
    // Pack only what the program will accept.
    auto check = readThemeTemplate(*bytes);
    if (!check.theme) {
        result.error = "the packed template would be refused: " + check.reason;
        return result;
    }
    if (!writeFileAtomic(out, *bytes)) {
        result.error = "cannot write " + out.string();
        return result;
    }
    result.ok = true;
    result.items = items.size();
    return result;
}

}  // namespace kalimo::themes
