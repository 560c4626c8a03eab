#pragma once
// JPEG decoding and encoding through libjpeg-turbo. Damaged or hostile input gives an error text,
// never an exit, a crash or an unbounded allocation.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kalimo::jpeg {

// Pictures larger than this are refused before any pixel memory is taken.
constexpr int kMaxSide = 16384;
constexpr std::int64_t kMaxPixels = 100'000'000;

struct DecodeOptions {
    // Only the top-left maxWidth × maxHeight part is kept (and only the rows needed are decoded).
    int maxWidth = kMaxSide;
    int maxHeight = kMaxSide;
};

struct DecodedImage {
    int width = 0;        // the whole picture, as its header says
    int height = 0;
    int keptWidth = 0;    // the part in `rgb`
    int keptHeight = 0;
    std::vector<std::uint8_t> rgb;  // keptWidth*3 bytes per row, R G B, top row first
};

// False (with a reason in *error) when the data is not a complete, decodable JPEG: bad header,
// size limits, corrupt entropy data, or data that ends before the last row needed.
bool decode(const std::uint8_t* data, std::size_t size, DecodedImage& out, std::string* error = nullptr,
            const DecodeOptions& options = {});

// Width and height from the header alone; false when the header cannot be read.
bool readSize(const std::uint8_t* data, std::size_t size, int& width, int& height);

enum class PixelOrder { Rgb, Bgr };

// Encodes width × height 24-bit pixels. Row y of the picture starts at `pixels + y * rowStride`;
// a negative stride walks a bottom-up buffer. Quality 1..100.
bool encode(const std::uint8_t* pixels, int width, int height, std::ptrdiff_t rowStride, PixelOrder order,
            int quality, std::vector<std::uint8_t>& out, std::string* error = nullptr);

}  // namespace kalimo::jpeg
