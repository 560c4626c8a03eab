#include "themes/PhotoIcon.h"

#include <cstring>

namespace kalimo::themes {

namespace {

constexpr std::size_t kPixelBytes = std::size_t(kIconSide) * kIconSide * 4;  // 65 536
constexpr std::size_t kMaskRowBytes = kIconSide / 8;                       // 16
constexpr std::size_t kImageBytes = 40 + kPixelBytes + kMaskRowBytes * kIconSide;  // 67 624

void put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}
std::uint32_t get32(std::span<const std::uint8_t> b, std::size_t at) {
    return b[at] | (std::uint32_t(b[at + 1]) << 8) | (std::uint32_t(b[at + 2]) << 16) | (std::uint32_t(b[at + 3]) << 24);
}

}  // namespace

bool iconCornerPixel(int x, int y) {
    const int fromEdge = std::min(y, kIconSide - 1 - y);
    if (fromEdge < 0 || fromEdge >= int(kCornerCut.size())) return false;
    const int cut = kCornerCut[std::size_t(fromEdge)];
    return x < cut || x >= kIconSide - cut;
}

bool validIconSquare(const RgbPicture& photo, int x, int y, int side) {
    return side >= kMinIconPicture && x >= 0 && y >= 0 && std::int64_t(x) + side <= photo.width &&
           std::int64_t(y) + side <= photo.height;
}

std::vector<std::uint8_t> renderIcon(const RgbPicture& photo, int x, int y, int side) {
    // Cut the square out first, then average it down.
    RgbPicture square;
    square.width = square.height = side;
    square.rgb.resize(std::size_t(side) * side * 3);
    for (int row = 0; row < side; ++row)
        std::memcpy(square.rgb.data() + std::size_t(row) * side * 3,
                    photo.rgb.data() + (std::size_t(y + row) * photo.width + x) * 3, std::size_t(side) * 3);
    const RgbPicture small = scaleWindow(square, kIconSide, kIconSide, 0, kIconSide, kIconSide);
    std::vector<std::uint8_t> out(kPixelBytes);
    for (int py = 0; py < kIconSide; ++py)
        for (int px = 0; px < kIconSide; ++px) {
            const std::uint8_t* s = small.rgb.data() + (std::size_t(py) * kIconSide + px) * 3;
            std::uint8_t* d = out.data() + (std::size_t(py) * kIconSide + px) * 4;
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            // Desktops that draw the alpha channel and ignore the mask still see round corners.
            d[3] = iconCornerPixel(px, py) ? 0 : 255;
        }
    return out;
}

Bytes writeIconFile(const std::vector<std::uint8_t>& pixels) {
    Bytes out(kIconFileBytes, 0);
    put16(out, 2, 1);  // type: icon
    put16(out, 4, 1);  // one image
    out[6] = kIconSide;
    out[7] = kIconSide;
    put16(out, 10, 1);   // planes
    put16(out, 12, 32);  // bits per pixel
    put32(out, 14, kImageBytes);
    put32(out, 18, 22);
    std::size_t at = 22;
    put32(out, at, 40);
    put32(out, at + 4, kIconSide);
    put32(out, at + 8, kIconSide * 2);  // colour rows and mask rows
    put16(out, at + 12, 1);
    put16(out, at + 14, 32);
    put32(out, at + 20, kPixelBytes + kMaskRowBytes * kIconSide);
    at += 40;
    const std::size_t rowBytes = std::size_t(kIconSide) * 4;
    for (int fileRow = 0; fileRow < kIconSide; ++fileRow)  // bottom row first
        if (pixels.size() >= kPixelBytes)
            std::memcpy(out.data() + at + fileRow * rowBytes, pixels.data() + (kIconSide - 1 - fileRow) * rowBytes,
                        rowBytes);
    at += kPixelBytes;
    for (int fileRow = 0; fileRow < kIconSide; ++fileRow) {
        const int y = kIconSide - 1 - fileRow;
        for (int x = 0; x < kIconSide; ++x)
            if (iconCornerPixel(x, y)) out[at + fileRow * kMaskRowBytes + x / 8] |= std::uint8_t(0x80 >> (x % 8));
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> readIconFile(std::span<const std::uint8_t> b) {
    if (b.size() != kIconFileBytes || b[0] || b[1] || b[2] != 1 || b[3] || b[4] != 1 || b[5] ||
        b[6] != kIconSide || b[7] != kIconSide || b[12] != 32 || get32(b, 14) != kImageBytes || get32(b, 18) != 22 ||
        get32(b, 22) != 40 || get32(b, 26) != std::uint32_t(kIconSide) || get32(b, 30) != std::uint32_t(2 * kIconSide))
        return std::nullopt;
    std::vector<std::uint8_t> pixels(kPixelBytes);
    const std::size_t rowBytes = std::size_t(kIconSide) * 4;
    for (int fileRow = 0; fileRow < kIconSide; ++fileRow)
        std::memcpy(pixels.data() + (kIconSide - 1 - fileRow) * rowBytes, b.data() + 62 + fileRow * rowBytes, rowBytes);
    return pixels;
}

}  // namespace kalimo::themes
