#include "launcher/PageHtml.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace kalimo::launcher {
namespace fs = std::filesystem;

std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string percentEncode(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~';
        if (plain) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

namespace {
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

bool percentDecode(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return false;
        const int hi = hexValue(text[i + 1]);
        const int lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += char(hi * 16 + lo);
        i += 2;
    }
    return true;
}

std::string plainFileName(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == ',' || c == '/' || c == '\\') c = '_';
    return out;
}

std::string sizeText(std::uintmax_t bytes) {
    char text[32];
    if (bytes < 1024) std::snprintf(text, sizeof text, "%ju B", bytes);
    else if (bytes < 1024 * 1024) std::snprintf(text, sizeof text, "%.1f KB", double(bytes) / 1024);
    else if (bytes < 1024ull * 1024 * 1024) std::snprintf(text, sizeof text, "%.1f MB", double(bytes) / (1024 * 1024));
    else std::snprintf(text, sizeof text, "%.1f GB", double(bytes) / (1024.0 * 1024 * 1024));
    return text;
}

std::string builtInStyleSheet() {
    return R"(* { box-sizing: border-box; }
html, body { margin: 0; background: rgb(250, 250, 250); color: #222;
  font: 13px "WenQuanYi Micro Hei", "Noto Sans CJK SC", "Microsoft YaHei", sans-serif; }
header { background: linear-gradient(var(--band-top), var(--band-bottom)); padding: 10px 16px;
  border-bottom: 1px solid var(--frame); }
header h1 { margin: 0; font-size: 18px; color: var(--title); }
header p { margin: 4px 0 0; }
main { padding: 12px 16px; }
h2 { font-size: 15px; color: var(--accent); border-bottom: 1px solid var(--face); padding-bottom: 4px; }
.grid { display: flex; flex-wrap: wrap; gap: 12px; }
.card { width: 200px; background: #fff; border: 1px solid var(--face); border-radius: 6px; padding: 8px; }
.card img, .card .tile { width: 100%; height: 112px; object-fit: cover; border-radius: 4px; display: block;
  background: var(--face-light); }
.name { font-weight: bold; margin: 6px 0 2px; word-break: break-all; }
.meta, .empty { color: #777; font-size: 12px; }
a.button { display: inline-block; padding: 4px 12px; margin: 4px 4px 0 0; border: 1px solid var(--frame);
  border-radius: 4px; background: linear-gradient(var(--face-light), var(--face)); color: #000; text-decoration: none; }
)";
}

std::string pageStart(std::string_view title, std::string_view lead, std::string_view bodyClass) {
    std::string out = "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n";
    out += "<meta name=\"viewport\" content=\"width=device-width\">\n";
    out += "<title>Kalimo - " + htmlEscape(title) + "</title>\n";
    out += "<link rel=\"stylesheet\" href=\"kalimo.css\">\n<link rel=\"stylesheet\" href=\"skin.css\">\n";
    out += "</head>\n<body class=\"" + htmlEscape(bodyClass) + "\">\n";
    out += "<header><h1>" + htmlEscape(title) + "</h1>";
    if (!lead.empty()) out += "<p>" + htmlEscape(lead) + "</p>";
    out += "</header>\n<main>\n";
    return out;
}

std::string pageEnd() { return "</main>\n</body>\n</html>\n"; }

namespace {

bool endsWithNoCase(std::string_view name, std::string_view ext) {
    if (name.size() <= ext.size()) return false;
    for (std::size_t i = 0; i < ext.size(); ++i) {
        char a = name[name.size() - ext.size() + i], b = ext[i];
        if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

std::string dayText(fs::file_time_type when) {
    const auto system = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
        when - fs::file_time_type::clock::now() + std::chrono::system_clock::now());
    const std::time_t t = std::chrono::system_clock::to_time_t(system);
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return {};
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return text;
}

}  // namespace

std::vector<FolderEntry> listFolder(const fs::path& folder, const std::vector<std::string>& extensions,
                                    std::size_t limit) {
    struct Found {
        FolderEntry entry;
        fs::file_time_type written;
    };
    std::vector<Found> found;
    std::error_code ec;
    // The folder itself may be reached through a link (a data folder on another disk); its entries
    // are taken only when they are plain files.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        if (!fs::is_regular_file(it->symlink_status(entryError)) || entryError) continue;
        const std::string name = it->path().filename().string();
        if (!std::any_of(extensions.begin(), extensions.end(),
                         [&](const std::string& ext) { return endsWithNoCase(name, ext); }))
            continue;
        Found f;
        f.entry.path = it->path();
        f.entry.name = name;
        f.entry.size = it->file_size(entryError);
        f.written = it->last_write_time(entryError);
        f.entry.modified = entryError ? std::string() : dayText(f.written);
        found.push_back(std::move(f));
        if (found.size() > 20000) break;  // a folder of that size is no data folder
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.written != b.written ? a.written > b.written : a.entry.name < b.entry.name;
    });
    std::vector<FolderEntry> out;
    for (auto& f : found) {
        if (out.size() >= limit) break;
        out.push_back(std::move(f.entry));
    }
    return out;
}

const std::vector<std::string>& wallpaperExtensions() {
    static const std::vector<std::string> list{".jpg", ".jpeg", ".png", ".bmp", ".gif", ".webp", ".svg"};
    return list;
}

}  // namespace kalimo::launcher
