#pragma once
// The fixed header of a Flash movie (.swf): signature, version, length, stage size, frame rate and
// frame count. The web player we host does not report frames itself, so the screensaver's frame
// logic takes them from here. Also a tiny movie writer: the probe and the tests need a real movie.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kalimo {

struct SwfHeader {
    char compression = 'F';       // 'F' plain, 'C' zlib
    int version = 0;
    std::uint32_t fileLength = 0;  // length of the whole movie once uncompressed
    // Stage rectangle in twips (1/20 pixel).
    std::int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    std::uint16_t frameRateRaw = 0;  // 8.8 fixed point
    std::uint16_t frameCount = 0;

    double frameRate() const { return frameRateRaw / 256.0; }
    int widthPx() const { return static_cast<int>((std::int64_t(xMax) - xMin) / 20); }
    int heightPx() const { return static_cast<int>((std::int64_t(yMax) - yMin) / 20); }
};

struct SwfHeaderResult {
    std::optional<SwfHeader> header;
    std::string error;  // set when header is empty
};

// Reads the header from the first bytes of a movie. Only the few header bytes of a compressed
// movie are inflated, so a hostile file costs nothing however large it claims to be.
// LZMA movies ("ZWS") are reported as unsupported.
SwfHeaderResult readSwfHeader(std::span<const std::uint8_t> bytes);
SwfHeaderResult readSwfHeaderFile(const std::filesystem::path& file);

// A movie of `frames` frames: background colour, and when `rectColor` is set a
// filled rectangle (x, y, w, h in pixels) shown on every frame.
struct SwfRect {
    int x = 0, y = 0, w = 0, h = 0;
};
struct SimpleSwf {
    int width = 320, height = 240;
    double frameRate = 12.0;
    std::uint16_t frames = 1;
    std::uint32_t background = 0xFFFFFF;  // 0xRRGGBB
    std::optional<std::uint32_t> rectColor;
    SwfRect rect;
    int version = 8;
    // When set, frame f shows a block over the whole stage in frameColors[f - 1] (the last colour
    // for frames past the list): a movie whose frame can be told from the screen.
    std::vector<std::uint32_t> frameColors;
    bool compressed = false;  // "CWS" instead of "FWS"
};
std::vector<std::uint8_t> buildSimpleSwf(const SimpleSwf& movie);

// Writers of the movie's little-endian fields and tags (short form below 63 bytes, else long form),
// shared by the test movies and the frame-jump rewriter.
void appendLe16(std::vector<std::uint8_t>& out, std::uint32_t v);
void appendTag(std::vector<std::uint8_t>& out, int code, const std::vector<std::uint8_t>& body);

}  // namespace kalimo
