#pragma once
// Small album files for the loading tests, built with the formats' own writers.

#include "core/FileIO.h"
#include "formats/AlbumWriter.h"
#include "formats/Checksum.h"
#include "formats/TemplatePacker.h"
#include "platform/JpegCodec.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kalimo::test {

inline Bytes bytesOfText(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A real w×h JPEG filled with one colour (plus a little pattern, so that it is not trivial).
inline Bytes solidJpeg(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> rgb(std::size_t(w) * std::size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = rgb.data() + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3;
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    Bytes out;
    jpeg::encode(rgb.data(), w, h, std::ptrdiff_t(w) * 3, jpeg::PixelOrder::Rgb, 95, out);
    return out;
}

// Sections SCREEN_1 … SCREEN_count, each with the same keys.
inline std::string screens(int count, const std::string& keys, int first = 1) {
    std::string s;
    for (int i = first; i < first + count; ++i) s += "[SCREEN_" + std::to_string(i) + "]\r\n" + keys;
    return s;
}

struct AlbumRecipe {
    std::string script;                     // scene script text (ASCII)
    std::vector<int> photoScales;           // one photo per entry: 0 landscape, 1 portrait
    std::vector<std::string> captions;      // CONTENTS_1 … (empty lines allowed)
    int tableCount = -1;                    // COUNT written into the crop table; -1 = photo count
    bool music = false;
    std::vector<Bytes> backgrounds, animations, frames;
    std::vector<Bytes> photos;              // picture bytes; missing ones are small fake JPEGs
};

inline std::string cropTableText(const AlbumRecipe& recipe) {
    const int count = recipe.tableCount >= 0 ? recipe.tableCount : int(recipe.photoScales.size());
    std::string t = "[PHOTO]\r\nCOUNT=" + std::to_string(count) + "\r\n";
    for (std::size_t i = 0; i < recipe.photoScales.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        t += n + "_FILE=T__" + n + "\r\n" + n + "_SCALE=" + std::to_string(recipe.photoScales[i]) + "\r\n";
    }
    if (!recipe.captions.empty()) {
        t += "[CONTENTS]\r\n";
        for (std::size_t i = 0; i < recipe.captions.size(); ++i)
            t += "CONTENTS_" + std::to_string(i + 1) + "=" + recipe.captions[i] + "\r\n";
    }
    return t;
}

inline Bytes buildAlbum(const AlbumRecipe& recipe) {
    const Bytes script = scrambleBytes(bytesOfText(recipe.script), kSceneScriptAddend);
    std::vector<TemplateItem> tItems{{ItemKind::SceneScript, script}};
    for (const Bytes& b : recipe.backgrounds) tItems.push_back({ItemKind::Background, b});
    for (const Bytes& b : recipe.animations) tItems.push_back({ItemKind::Animation, b});
    for (const Bytes& b : recipe.frames) tItems.push_back({ItemKind::Frame, b});
    const Bytes tmpl = *buildTemplateFile(tItems);

    std::vector<Bytes> photos = recipe.photos;
    for (std::size_t i = photos.size(); i < recipe.photoScales.size(); ++i)
        photos.push_back(Bytes{0xFF, 0xD8, 0xFF, 0xE0, std::uint8_t(i), 0xFF, 0xD9});
    const Bytes table = scrambleBytes(bytesOfText(cropTableText(recipe)), kCropTableAddend);
    const Bytes music = bytesOfText("ID3\x03 song bytes");
    std::vector<AlbumPartItem> items;
    for (std::size_t i = 0; i < photos.size(); ++i) items.push_back({ItemKind::Photo, std::uint8_t(137 + i), photos[i]});
    items.push_back({ItemKind::CropTable, 137, table});
    if (recipe.music) items.push_back({ItemKind::Music, 137, music});
    return *buildAlbumFile(tmpl, items, AlbumFlavor::Album);
}

}  // namespace kalimo::test
