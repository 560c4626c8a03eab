#include "formats/AlbumExtractor.h"

#include "formats/TemplatePacker.h"

#include <cstdio>

namespace kalimo {

namespace fs = std::filesystem;

const char* itemKindName(std::uint8_t kind) {
    switch (kind) {
        case 120: return "animation";
        case 121: return "background";
        case 122: return "photo frame";
        case 123: return "scene script";
        case 137: return "photo";
        case 138: return "crop table";
        case 139: return "music";
        case 201: return "network photo";
        case 202: return "network crop table";
        case 203: return "network music (mp3)";
        case 204: return "network music (wav)";
        default: return "unknown";
    }
}

std::string describeContainer(const AlbumContainer& c) {
    std::string out;
    char line[256];
    std::snprintf(line, sizeof line, "valid %s, %zu bytes, album flag %d\n", containerTypeName(c.type()),
                  c.bytes().size(), c.albumFlag() ? 1 : 0);
    out += line;
    std::snprintf(line, sizeof line, "template part: %zu bytes, %zu entries\n", c.templatePartEnd(),
                  c.templateEntries().size());
    out += line;
    if (c.hasAlbumPart()) {
        std::snprintf(line, sizeof line, "album part: directory at %zu, %zu entries\n", c.templatePartEnd(),
                      c.albumEntries().size());
        out += line;
    }
    out += "directory  entry  kind  tag     offset     length  item\n";
    auto list = [&](const char* dir, const std::vector<ContainerEntry>& entries, bool withTag) {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto& e = entries[i];
            char tag[8] = "-";
            if (withTag) std::snprintf(tag, sizeof tag, "%u", unsigned(e.tag));
            std::snprintf(line, sizeof line, "%-9s  %5zu  %4u  %3s  %9zu  %9zu  %s\n", dir, i, unsigned(e.kind), tag,
                          e.offset, e.length, itemKindName(e.kind));
            out += line;
        }
    };
    list("template", c.templateEntries(), false);
    list("album", c.albumEntries(), true);
    return out;
}

ExtractResult extractContainer(const AlbumContainer& c, const fs::path& dir) {
    ExtractResult result;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) {
        result.error = "cannot create folder " + dir.string();
        return result;
    }
    auto put = [&](const std::string& name, std::span<const std::uint8_t> bytes) {
        if (!result.error.empty()) return;
        if (!writeFileAtomic(dir / name, bytes.data(), bytes.size())) {
            result.error = "cannot write " + (dir / name).string();
            return;
        }
        result.written.push_back(name);
    };
    if (auto script = c.sceneScript()) put("ScreenSave.ini", *script);
    const std::pair<ItemKind, const char*> series[] = {{ItemKind::Background, "bg"},
                                                       {ItemKind::Animation, "anim"},
                                                       {ItemKind::Frame, "frame"},
                                                       {ItemKind::Photo, "photo"},
                                                       {ItemKind::NetworkPhoto, "photo"}};
    for (const auto& [kind, prefix] : series) {
        for (std::size_t k = 0;; ++k) {
            auto item = c.image(kind, k);
            if (!item) break;
            put(std::string(prefix) + "_" + std::to_string(k + 1) + pictureExtension(*item), *item);
        }
    }
    if (auto table = c.cropTable()) put("Photo.ini", *table);
    if (auto music = c.music()) {
        // In a network album the first of the two music kinds is the one taken.
        bool firstIsWav = false;
        for (const auto& e : c.albumEntries()) {
            if (e.kind == static_cast<std::uint8_t>(ItemKind::NetworkMp3)) break;
            if (e.kind == static_cast<std::uint8_t>(ItemKind::NetworkWav)) {
                firstIsWav = true;
                break;
            }
        }
        put(firstIsWav ? "music.wav" : "music.mp3", *music);
    }
    result.ok = result.error.empty();
    return result;
}

}  // namespace kalimo
