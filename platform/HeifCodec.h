#pragma once
// HEIC / HEIF photos (phone cameras) through libheif. Display-free like the JPEG codec: damaged or
// hostile input gives an error text, never an exit, a crash or an unbounded allocation.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kalimo::heif {

// An ISO base media file whose "ftyp" box names a HEIF brand (heic, heix, mif1, …).
bool looksLikeHeif(const std::uint8_t* data, std::size_t size);

// The primary picture's size as it is shown (its rotation and mirroring applied), from the
// container alone; false when the container cannot be read.
bool readSize(const std::uint8_t* data, std::size_t size, int& width, int& height, std::string* error = nullptr);

// Decodes the primary picture upright into R G B rows (width * 3 bytes each, top row first).
// Refused before any pixel memory is taken when a side exceeds maxSide.
bool decode(const std::uint8_t* data, std::size_t size, int maxSide, int& width, int& height,
            std::vector<std::uint8_t>& rgb, std::string* error = nullptr);

// The primary picture's first "Exif" metadata block, from its TIFF header on (the block's own
// offset field skipped); empty when there is none or it is larger than maxBytes.
std::vector<std::uint8_t> readExif(const std::uint8_t* data, std::size_t size, std::size_t maxBytes = 1 << 20);

}  // namespace kalimo::heif
