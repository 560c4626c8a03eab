#include "themes/ThemeDescription.h"

#include "core/IniDocument.h"
#include "core/TextCodec.h"

#include <algorithm>

namespace kalimo::themes {

namespace {

// Every `from` replaced by `to`, left to right, in one pass.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    if (from.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (std::size_t hit = text.find(from); hit != std::string_view::npos; hit = text.find(from, at)) {
        out.append(text.substr(at, hit - at));
        out.append(to);
        at = hit + from.size();
    }
    out.append(text.substr(at));
    return out;
}

}  // namespace

std::string editDescription(std::string_view text, std::string_view title, std::string_view fullName) {
    std::string out = replaceAll(text, " 站长主题", "");
    out = replaceAll(out, "站长主题", "");
    return replaceAll(out, title, fullName);
}

std::optional<ThemeDescription> readThemeDescription(std::span<const std::uint8_t> item, std::string_view title,
                                                     std::string_view fullName) {
    if (item.size() > kMaxDescriptionBytes) return std::nullopt;
    const std::string_view raw(reinterpret_cast<const char*>(item.data()), item.size());
    if (raw.find('\0') != std::string_view::npos) return std::nullopt;
    // Each replacement can make the text longer: bound the result before making it.
    if (!title.empty() && fullName.size() > title.size()) {
        std::size_t hits = 0;
        const std::string decoded = gbToUtf8(raw);
        for (std::size_t at = decoded.find(title); at != std::string::npos; at = decoded.find(title, at + title.size()))
            if (++hits > kMaxDescriptionBytes) return std::nullopt;
        if (decoded.size() + hits * (fullName.size() - title.size()) > 4 * kMaxDescriptionBytes) return std::nullopt;
    }
    ThemeDescription description;
    description.text = editDescription(gbToUtf8(raw), title, fullName);
    description.stored = utf8ToGb(description.text);
    if (description.stored.size() > kMaxDescriptionBytes) return std::nullopt;
    const IniDocument doc = IniDocument::parse(description.text);
    description.displayName = doc.get("Theme", "DisplayName").value_or("");
    description.wallpaper = doc.get("Control Panel\\Desktop", "Wallpaper").value_or("");
    return description;
}

}  // namespace kalimo::themes
