#pragma once
// A tiny theme template built in memory: an 8 × 4 start-page area, one CUT region covering it all,
// a 96-byte style file, two icons (one in a subfolder), a cursor and a language file.

#include "core/TextCodec.h"
#include "platform/JpegCodec.h"
#include "support/TempDir.h"
#include "themes/ThemeTemplate.h"

#include <string>

namespace kalimo::test {

inline Bytes solidJpeg(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3);
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = r;
        rgb[i + 1] = g;
        rgb[i + 2] = b;
    }
    std::vector<std::uint8_t> out;
    jpeg::encode(rgb.data(), w, h, std::ptrdiff_t(w) * 3, jpeg::PixelOrder::Rgb, 100, out);
    return out;
}

struct ThemeRecipe {
    int themeClass = themes::kXpClass;
    std::string settings = "[THEME]\r\nTITLE=春天\r\nKEY_COLOR=255,0,255\r\nW=8\r\nH=4\r\n"
                           "CUT_TOP=0,0,0,8,4\r\nCUT_BUTTOM=0,0,0,0,0\r\nCUT_LEFT=0,0,0,0,0\r\n"
                           "CUT_RIGHT=0,0,0,0,0\r\nCUT_MID=0,0,0,0,0\r\n";
    std::size_t styleBytes = 96;  // 4 rows of 24 bytes: exactly the CUT_TOP region
    std::string description = "[Theme]\r\nDisplayName=春天 站长主题\r\n[VisualStyles]\r\nPath=%ResourceDir%\\Themes\\春天\\春天.msstyles\r\n";
    std::vector<std::pair<std::string, std::uint8_t>> extraNames;  // more icons: name, kind
};

inline std::vector<themes::ThemePackItem> themeItems(const ThemeRecipe& recipe) {
    using K = themes::ThemeItemKind;
    auto bytesOf = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    std::vector<themes::ThemePackItem> items;
    items.push_back({std::uint8_t(K::Settings), "theme.ini", bytesOf(utf8ToGb(recipe.settings))});
    items.push_back({std::uint8_t(K::VisualStyle), "style.msstyles", Bytes(recipe.styleBytes, 0xEE)});
    items.push_back({std::uint8_t(K::Description), "a.theme", bytesOf(utf8ToGb(recipe.description))});
    items.push_back({std::uint8_t(K::Wallpaper), "wallpaper.jpg", solidJpeg(16, 16, 10, 20, 30)});
    items.push_back({std::uint8_t(K::Mask), "mask.jpg", solidJpeg(8, 4, 0, 0, 0)});     // a = 0: the photo shows
    items.push_back({std::uint8_t(K::Frame), "frame.jpg", solidJpeg(8, 4, 255, 255, 255)});
    items.push_back({std::uint8_t(K::Icon), "a.ico", bytesOf("icon-a")});
    items.push_back({std::uint8_t(K::Icon), "sub\\b.ico", bytesOf("icon-b")});
    items.push_back({std::uint8_t(K::Cursor), "arrow.cur", bytesOf("cursor")});
    items.push_back({std::uint8_t(K::Language), "style.mui", bytesOf("mui")});
    for (const auto& [name, kind] : recipe.extraNames) items.push_back({kind, name, bytesOf("x")});
    return items;
}

inline Bytes themeBytes(const ThemeRecipe& recipe = {}) {
    return *themes::buildThemeTemplate(recipe.themeClass, 0x33, themeItems(recipe));
}

}  // namespace kalimo::test
