#pragma once
// Screenshots of the finished frame: JPEG files named after the local time in the screenshot
// folder.

#include "player/Surface.h"

#include <ctime>
#include <filesystem>
#include <vector>

namespace kalimo {

// <program dir>/Data/截图
std::filesystem::path screenshotFolder(const std::filesystem::path& programDir);

// Bytes per row of the 24-bit intermediate: 3 per pixel, padded with zeros to a multiple of 4.
constexpr std::size_t bgrRowBytes(int width) { return (std::size_t(width) * 3 + 3) & ~std::size_t(3); }

// 5-6-5 rows to bottom-up B,G,R rows (blue = (p & 0x1F) << 3, green = ((p >> 5) & 0x3F) << 2,
// red = (p >> 11) << 3), each padded to bgrRowBytes(width).
void convertToBottomUpBgr(const std::uint16_t* pixels, std::ptrdiff_t pitchBytes, int width, int height,
                          std::vector<std::uint8_t>& out);

// Encodes a whole surface as JPEG and writes it atomically.
int writeSurfaceJpeg(const Surface& surface, const std::filesystem::path& file, int quality);

// Copies the frame into the scratch surface (at least the frame's size), converts it and writes
// "<YYYYmmdd_HHMMSS>.jpg" (local time of `when`) at quality 90 into `folder`, creating it. A second
// shot in the same second gets "_1", "_2", ... rather than replacing the first. The written path
// goes to *saved.
int saveScreenshot(Surface* frame, Surface* scratch, const std::filesystem::path& folder,
                   std::filesystem::path* saved = nullptr, std::time_t when = std::time(nullptr));

}  // namespace kalimo
