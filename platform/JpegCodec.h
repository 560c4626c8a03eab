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
// `progressive`: several scans, coarse to fine.
bool encode(const std::uint8_t* pixels, int width, int height, std::ptrdiff_t rowStride, PixelOrder order,
            int quality, std::vector<std::uint8_t>& out, std::string* error = nullptr, bool progressive = false);

// Streaming decode: rows are handed over one at a time, top first, so that a caller reducing a
// large photo never holds it whole.
class RowSink {
public:
    virtual ~RowSink() = default;
    // The picture's size from its header; false stops the decode (decodeRows then returns false
    // with the error "stopped").
    virtual bool begin(int width, int height) = 0;
    // Row y (0 … height-1), width * 3 bytes R G B, valid only during the call.
    virtual void row(int y, const std::uint8_t* rgb) = 0;
    // Asked after begin(): 1, or 2, 4 or 8 to have the decoder reduce the picture by that factor
    // (libjpeg-turbo's DCT scaling: much faster, but not the pixels of a full decode). The rows
    // then come at the reduced size, which reduced() announces before the first row; false from
    // it stops the decode.
    virtual int reduction() const { return 1; }
    virtual bool reduced(int width, int height) { return width > 0 && height > 0; }
    // Asked once the decode is set up, before any pixel memory is taken: the bytes the decoder
    // itself will hold (a progressive picture keeps all its coefficients, 2 bytes per sample;
    // a baseline one a few rows). False stops the decode ("not enough memory to decode"); the
    // decoder is then also held to about this much.
    virtual bool admit(std::uint64_t decoderBytes) { return decoderBytes > 0; }
};

// False (with a reason) when the data is not a complete, decodable JPEG; the sink may then have
// seen some rows already. Same limits as decode(). The text of a refusal by RowSink::admit:
inline constexpr char kNotEnoughMemory[] = "not enough memory to decode";
bool decodeRows(const std::uint8_t* data, std::size_t size, RowSink& sink, std::string* error = nullptr);

// The EXIF orientation (1 … 8) of the APP1 "Exif" segment: 1 (as stored) when there is none or
// it cannot be read. Reads only the segments before the picture data, every offset checked.
int readOrientation(const std::uint8_t* data, std::size_t size);

// Orientations 5 … 8 swap width and height.
inline bool transposes(int orientation) { return orientation >= 5; }

// Pixel (x, y) of the upright picture in the stored rawW × rawH one, for an EXIF orientation.
inline void storedPosition(int orientation, int x, int y, int rawW, int rawH, int& rx, int& ry) {
    switch (orientation) {
        case 2: rx = rawW - 1 - x; ry = y; break;
        case 3: rx = rawW - 1 - x; ry = rawH - 1 - y; break;
        case 4: rx = x; ry = rawH - 1 - y; break;
        case 5: rx = y; ry = x; break;
        case 6: rx = y; ry = rawH - 1 - x; break;
        case 7: rx = rawW - 1 - y; ry = rawH - 1 - x; break;
        case 8: rx = rawW - 1 - y; ry = x; break;
        default: rx = x; ry = y; break;
    }
}

}  // namespace kalimo::jpeg
