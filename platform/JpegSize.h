#pragma once
// The pixel size of a JPEG picture from its header alone, without decoding it and without any
// display. A damaged or truncated file gives nothing; it never ends the program.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace kalimo::platform {

struct ImageSize {
    int width = 0;
    int height = 0;
    bool operator==(const ImageSize&) const = default;
};

// Only regular files are opened (a FIFO or device would block or never end).
std::optional<ImageSize> jpegSize(const std::filesystem::path& file);
std::optional<ImageSize> jpegSize(const std::uint8_t* data, std::size_t size);

}  // namespace kalimo::platform
