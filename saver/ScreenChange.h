#pragma once
// The screen-change check: a moving desktop (a video, a slide show of another program) counts as
// activity. At most one desktop grab every 30 s once the user is 30 s idle; two grabs are compared
// in place, row by row, leaving out 60 rows at the top and bottom and the rectangles of our own
// windows (whose labels change every second while music plays).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kalimo {

inline constexpr std::int64_t kScreenCheckEveryMs = 30000;
inline constexpr int kScreenCheckEdgeRows = 60;

// A grab's pixels as they lie in memory (not copied).
struct PixelView {
    const std::uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
    int bytesPerPixel = 4;
    std::size_t byteLength() const { return std::size_t(bytesPerLine) * std::size_t(height > 0 ? height : 0); }
};

struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Whether the render side should grab now.
inline bool screenCheckDue(std::int64_t now, std::int64_t idleSince, std::int64_t lastCheck, bool saverRunning) {
    return !saverRunning && now - idleSince > kScreenCheckEveryMs && now - lastCheck > kScreenCheckEveryMs;
}

// True when the desktop changed between the two grabs: a different size, or a different byte in
// the compared part. `ignore` are rectangles (in pixels) left out, e.g. our own windows.
bool desktopChanged(const PixelView& before, const PixelView& after, const std::vector<ScreenRect>& ignore = {});

}  // namespace kalimo
