#include "themes/StartPage.h"

#include "platform/JpegCodec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kalimo::themes {

bool decodePicture(std::span<const std::uint8_t> bytes, RgbPicture& out, std::string* error) {
    int w = 0, h = 0;
    if (!jpeg::readSize(bytes.data(), bytes.size(), w, h)) {
        if (error) *error = "not a JPEG picture";
        return false;
    }
    if (w > kMaxPictureSide || h > kMaxPictureSide) {
        if (error) *error = "picture larger than 10000 pixels";
        return false;
    }
    jpeg::DecodedImage image;
    if (!jpeg::decode(bytes.data(), bytes.size(), image, error)) return false;
    if (image.keptWidth <= 0 || image.keptHeight <= 0) {
        if (error) *error = "empty picture";
        return false;
    }
    out.width = image.keptWidth;
    out.height = image.keptHeight;
    out.rgb = std::move(image.rgb);
    return true;
}

namespace {

// Turns a picture stored as the camera held it into the upright one its EXIF orientation names.
void makeUpright(RgbPicture& p, int orientation) {
    if (orientation <= 1 || orientation > 8) return;
    const int w = jpeg::transposes(orientation) ? p.height : p.width;
    const int h = jpeg::transposes(orientation) ? p.width : p.height;
    std::vector<std::uint8_t> rgb(std::size_t(w) * std::size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int rx = 0, ry = 0;
            jpeg::storedPosition(orientation, x, y, p.width, p.height, rx, ry);
            std::memcpy(&rgb[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3],
                        &p.rgb[(std::size_t(ry) * std::size_t(p.width) + std::size_t(rx)) * 3], 3);
        }
    p.width = w;
    p.height = h;
    p.rgb = std::move(rgb);
}

}  // namespace

bool decodePictureFile(const std::filesystem::path& file, RgbPicture& out, std::string* error) {
    if (!isRegularFile(file)) {
        if (error) *error = "not a regular file";
        return false;
    }
    auto bytes = readWholeFile(file, 256u << 20);
    if (!bytes) {
        if (error) *error = "cannot be read";
        return false;
    }
    if (!decodePicture(*bytes, out, error)) return false;
    makeUpright(out, jpeg::readOrientation(bytes->data(), bytes->size()));
    return true;
}

CoverSize coverSize(int w, int h, int W, int H) {
    if (w <= 0 || h <= 0 || W <= 0 || H <= 0) return {};
    CoverSize size{static_cast<int>(w / (double(h) / H) + 0.1), H};
    if (size.width < W) size = {W, static_cast<int>(h / (double(w) / W) + 0.1)};
    // Rounding must never leave the area uncovered.
    size.width = std::max(size.width, W);
    size.height = std::max(size.height, H);
    return size;
}

int startOffset(int scaledWidth, int slider) { return static_cast<int>(scaledWidth * 0.02 * (50 - slider)); }

RgbPicture scaleWindow(const RgbPicture& src, int scaledW, int scaledH, int x0, int width, int rows) {
    RgbPicture out;
    out.width = std::max(width, 0);
    out.height = std::max(std::min(rows, scaledH), 0);
    out.rgb.assign(std::size_t(out.width) * out.height * 3, 0);
    if (src.width <= 0 || src.height <= 0 || scaledW <= 0 || scaledH <= 0) return out;
    const int first = std::clamp(x0, 0, scaledW), last = std::clamp(x0 + width, 0, scaledW);
    if (first >= last) return out;
    // Source column span of every scaled column in the window.
    std::vector<int> colFrom(last - first), colTo(last - first);
    for (int X = first; X < last; ++X) {
        int a = int(std::int64_t(X) * src.width / scaledW);
        int b = int(std::int64_t(X + 1) * src.width / scaledW);
        colFrom[X - first] = std::min(a, src.width - 1);
        colTo[X - first] = std::max(b, colFrom[X - first] + 1);
    }
    const int srcFirst = colFrom.front(), srcLast = colTo.back();
    std::vector<std::uint32_t> sums(std::size_t(srcLast - srcFirst) * 3);
    for (int Y = 0; Y < out.height; ++Y) {
        int y0 = std::min(int(std::int64_t(Y) * src.height / scaledH), src.height - 1);
        int y1 = std::max(int(std::int64_t(Y + 1) * src.height / scaledH), y0 + 1);
        y1 = std::min(y1, src.height);
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* row = src.rgb.data() + (std::size_t(y) * src.width + srcFirst) * 3;
            for (std::size_t i = 0; i < sums.size(); ++i) sums[i] += row[i];
        }
        std::uint8_t* dst = out.rgb.data() + std::size_t(Y) * out.width * 3;
        for (int X = first; X < last; ++X) {
            const int a = colFrom[X - first] - srcFirst, b = colTo[X - first] - srcFirst;
            std::uint64_t r = 0, g = 0, bl = 0;
            for (int x = a; x < b; ++x) {
                r += sums[std::size_t(x) * 3];
                g += sums[std::size_t(x) * 3 + 1];
                bl += sums[std::size_t(x) * 3 + 2];
            }
            const std::uint64_t n = std::uint64_t(b - a) * (y1 - y0);
            std::uint8_t* p = dst + std::size_t(X - x0) * 3;
            p[0] = std::uint8_t(r / n);
            p[1] = std::uint8_t(g / n);
            p[2] = std::uint8_t(bl / n);
        }
    }
    return out;
}

Bytes composeStartPage(const RgbPicture& mask, const RgbPicture& frame, const RgbPicture& photo,
                       const ThemeSettings& s, int slider) {
    const int W = s.width, H = s.height;
    const CoverSize maskSize = coverSize(mask.width, mask.height, W, H);
    const CoverSize frameSize = coverSize(frame.width, frame.height, W, H);
    const CoverSize photoSize = coverSize(photo.width, photo.height, W, H);
    const RgbPicture m = scaleWindow(mask, maskSize.width, maskSize.height, 0, W, H);
    const RgbPicture f = scaleWindow(frame, frameSize.width, frameSize.height, 0, W, H);
    const int x0 = (photoSize.width - W) / 2 + startOffset(photoSize.width, slider);
    const RgbPicture p = scaleWindow(photo, photoSize.width, photoSize.height, x0, W, H);

    Bytes out(std::size_t(W) * H * 4);
    for (int y = 0; y < H; ++y) {
        std::uint8_t* row = out.data() + std::size_t(H - 1 - y) * W * 4;  // bottom row first
        for (int x = 0; x < W; ++x) {
            const std::size_t i = (std::size_t(y) * W + x) * 3;
            // Channels in the order of the picture bytes: blue, green, red.
            const int mc[3] = {m.rgb[i + 2], m.rgb[i + 1], m.rgb[i]};
            const int fc[3] = {f.rgb[i + 2], f.rgb[i + 1], f.rgb[i]};
            const int pc[3] = {p.rgb[i + 2], p.rgb[i + 1], p.rgb[i]};
            std::uint8_t* px = row + std::size_t(x) * 4;
            px[3] = 255;
            bool keyed = true;
            for (int c = 0; c < 3; ++c) keyed = keyed && std::abs(mc[c] - s.keyColor[c]) <= 3;
            if (keyed) {
                for (int c = 0; c < 3; ++c) px[c] = std::uint8_t(s.keyColor[c]);
                continue;
            }
            const double a = mc[0] / 255.0;
            const int column = x + x0;
            const bool inside = column >= 0 && column < photoSize.width;
            for (int c = 0; c < 3; ++c)
                px[c] = std::uint8_t(inside ? a * fc[c] + (1 - a) * pc[c] : a * fc[c]);
        }
    }
    return out;
}

void paintCutRegions(Bytes& style, const Bytes& composed, const ThemeSettings& s) {
    const std::size_t rowBytes = std::size_t(s.width) * 4;
    for (const CutRegion& cut : s.cuts) {
        if (cut.width <= 0 || cut.height <= 0) continue;
        const std::size_t stride = std::size_t(cut.width * 3 + 3) / 4 * 4;
        for (std::int64_t i = 0; i < cut.height; ++i) {
            const std::size_t sourceRow = std::size_t(s.height - cut.height - cut.top + i);
            const std::uint8_t* src = composed.data() + sourceRow * rowBytes + std::size_t(cut.sourceByte);
            std::uint8_t* dst = style.data() + std::size_t(cut.target) + std::size_t(i) * stride;
            for (std::int64_t x = 0; x < cut.width; ++x) std::memcpy(dst + x * 3, src + x * 4, 3);
        }
    }
}

}  // namespace kalimo::themes
