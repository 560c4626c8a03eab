#include "download/DownloadKinds.h"

#include <algorithm>

namespace kalimo {

namespace {

std::string kindField(const std::string& entry) {
    std::string field = entry.substr(0, std::min(entry.find(','), entry.size()));
    const auto first = field.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return field.substr(first, field.find_last_not_of(" \t") - first + 1);
}

}  // namespace

int downloadKindOf(const std::string& entry) {
    const std::string field = kindField(entry);
    if (field.empty() || field.size() > 2 || field.find_first_not_of("0123456789") != std::string::npos) return 0;
    const int kind = std::stoi(field);
    return validDownloadKind(kind) ? kind : 0;
}

std::string normalizedDownloadEntry(const std::string& entry) {
    const auto comma = entry.find(',');
    return kindField(entry) + (comma == std::string::npos ? std::string() : entry.substr(comma));
}

std::string downloadKindName(int kind) {
    switch (kind) {
        case 1: return "屏保相册";
        case 2: return "相册模板";
        case 3: return "Flash动画";
        case 4: return "主题模板";
        case 5: return "墙纸";
        case 6: return "休闲游戏";
        default: return {};
    }
}

std::filesystem::path downloadKindFolder(const AppContext& ctx, int kind) {
    switch (kind) {
        case 1: return ctx.albumDir;
        case 2: return ctx.albumTemplateDir;
        case 3: return ctx.flashDir;
        case 4: return ctx.themeDir;
        case 5: return ctx.wallpaperDir;
        case 6: return ctx.dataDir;
        default: return {};
    }
}

bool acceptableDownloadName(const std::string& name, const std::filesystem::path& folder) {
    if (name.empty() || name == "." || name == "..") return false;
    // NAME_MAX: a longer name could never be created and would only fail later.
    if (name.size() > 255) return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
    std::error_code ec;
    auto status = std::filesystem::symlink_status(folder / name, ec);
    return !std::filesystem::is_directory(status);
}

}  // namespace kalimo
