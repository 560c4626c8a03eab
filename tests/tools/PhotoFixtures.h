#pragma once
// Small photos for the photo tools' tests: patterned JPEGs, EXIF orientation tags.

#include "platform/JpegCodec.h"
#include "tools/PhotoResample.h"

#include <cstdint>
#include <vector>

namespace kalimo::test {

// Four flat quadrants (red, green, blue, yellow from top-left, clockwise), so that any turn or
// mirror of the picture is plain to see and survives JPEG compression.
inline RgbImage quadrants(int w, int h) {
    RgbImage img(w, h);
    static const std::uint8_t colours[4][3] = {{220, 30, 30}, {30, 200, 30}, {230, 220, 40}, {30, 40, 210}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int q = (y < h / 2) ? (x < w / 2 ? 0 : 1) : (x < w / 2 ? 3 : 2);
            std::uint8_t* p = img.row(y) + x * 3;
            p[0] = colours[q][0];
            p[1] = colours[q][1];
            p[2] = colours[q][2];
        }
    return img;
}

inline RgbImage flat(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    RgbImage img(w, h);
    for (std::size_t i = 0; i < img.rgb.size(); i += 3) {
        img.rgb[i] = r;
        img.rgb[i + 1] = g;
        img.rgb[i + 2] = b;
    }
    return img;
}

inline std::vector<std::uint8_t> toJpeg(const RgbImage& img, int quality = 95) {
    std::vector<std::uint8_t> out;
    jpeg::encode(img.rgb.data(), img.width, img.height, std::ptrdiff_t(img.width) * 3, jpeg::PixelOrder::Rgb, quality, out);
    return out;
}

// The JPEG with an APP1 "Exif" segment right after SOI whose IFD0 holds the orientation tag.
inline std::vector<std::uint8_t> withOrientation(const std::vector<std::uint8_t>& jpg, int orientation,
                                                 bool bigEndian = true) {
    std::vector<std::uint8_t> tiff;
    auto u16 = [&](unsigned v) {
        if (bigEndian) { tiff.push_back(std::uint8_t(v >> 8)); tiff.push_back(std::uint8_t(v)); }
        else { tiff.push_back(std::uint8_t(v)); tiff.push_back(std::uint8_t(v >> 8)); }
    };
    auto u32 = [&](std::uint32_t v) {
        if (bigEndian) { u16(v >> 16); u16(v & 0xFFFF); }
        else { u16(v & 0xFFFF); u16(v >> 16); }
    };
    tiff.push_back(bigEndian ? 'M' : 'I');
    tiff.push_back(bigEndian ? 'M' : 'I');
    u16(42);
    u32(8);
    u16(2);                          // two entries: another tag first, then the orientation
    u16(0x010F); u16(2); u32(4); u32(0x41424300);  // Make "ABC"
    u16(0x0112); u16(3); u32(1); u16(unsigned(orientation)); u16(0);
    u32(0);
    std::vector<std::uint8_t> seg = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    seg.insert(seg.end(), tiff.begin(), tiff.end());
    const std::size_t len = seg.size() - 2;
    seg[2] = std::uint8_t(len >> 8);
    seg[3] = std::uint8_t(len);
    std::vector<std::uint8_t> out(jpg.begin(), jpg.begin() + 2);
    out.insert(out.end(), seg.begin(), seg.end());
    out.insert(out.end(), jpg.begin() + 2, jpg.end());
    return out;
}

// The stored form of an upright picture for an EXIF orientation: what a camera writes.
inline RgbImage storedForm(const RgbImage& upright, int orientation) {
    const bool t = orientation >= 5;
    RgbImage raw(t ? upright.height : upright.width, t ? upright.width : upright.height);
    for (int y = 0; y < raw.height; ++y)
        for (int x = 0; x < raw.width; ++x) {
            int ux = x, uy = y;  // upright position of stored (x, y)
            switch (orientation) {
                case 2: ux = raw.width - 1 - x; break;
                case 3: ux = raw.width - 1 - x; uy = raw.height - 1 - y; break;
                case 4: uy = raw.height - 1 - y; break;
                case 5: ux = y; uy = x; break;
                case 6: ux = raw.height - 1 - y; uy = x; break;
                case 7: ux = raw.height - 1 - y; uy = raw.width - 1 - x; break;
                case 8: ux = y; uy = raw.width - 1 - x; break;
                default: break;
            }
            const std::uint8_t* s = upright.row(uy) + ux * 3;
            std::uint8_t* d = raw.row(y) + x * 3;
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    return raw;
}

}  // namespace kalimo::test
