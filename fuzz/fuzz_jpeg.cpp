// JPEG pictures from damaged or hostile albums and photo folders: decoded whole, cut to a corner,
// header-only, streamed row by row, and the EXIF orientation of their header segments.
#include "platform/JpegCodec.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int w = 0, h = 0;
    kalimo::jpeg::readSize(data, size, w, h);
    kalimo::jpeg::DecodedImage img;
    kalimo::jpeg::DecodeOptions corner;
    corner.maxWidth = 37;
    corner.maxHeight = 23;
    kalimo::jpeg::decode(data, size, img, nullptr, corner);
    kalimo::jpeg::DecodeOptions small;
    small.maxWidth = 512;
    small.maxHeight = 512;
    if (kalimo::jpeg::decode(data, size, img, nullptr, small) && img.keptWidth > 0 && img.keptHeight > 0) {
        std::vector<std::uint8_t> out;
        kalimo::jpeg::encode(img.rgb.data(), img.keptWidth, img.keptHeight, std::ptrdiff_t(img.keptWidth) * 3,
                             kalimo::jpeg::PixelOrder::Rgb, 50, out);
    }
    struct CountingSink : kalimo::jpeg::RowSink {
        int rows = 0;
        bool begin(int w, int h) override { return std::int64_t(w) * h <= 4'000'000; }
        void row(int, const std::uint8_t*) override { ++rows; }
    } sink;
    kalimo::jpeg::decodeRows(data, size, sink);
    const int orientation = kalimo::jpeg::readOrientation(data, size);
    if (orientation < 1 || orientation > 8) __builtin_trap();
    return 0;
}
