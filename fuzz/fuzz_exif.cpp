// EXIF blocks of damaged or hostile photos: JPEG APP1, PNG eXIf, WebP EXIF and bare TIFF, and the
// segment written back from what was read.
#include "formats/PhotoExif.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kalimo::exif;
    const std::span<const std::uint8_t> bytes(data, size);
    for (const auto block : {jpegExifBlock(bytes), skipExifHeader(pngExifBlock(bytes)),
                             skipExifHeader(webpExifBlock(bytes)), bytes}) {
        const PhotoExif fields = readTiff(block);
        std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xD9};
        insertApp1(jpeg, makeApp1(fields));
        if (readTiff(jpegExifBlock(jpeg)).date() != fields.date()) __builtin_trap();
    }
    return 0;
}
