#include "saver/ScreenChange.h"

#include <algorithm>
#include <cstring>

namespace kalimo {

bool desktopChanged(const PixelView& before, const PixelView& after, const std::vector<ScreenRect>& ignore) {
    if (!before.bits || !after.bits) return before.bits != after.bits;
    if (before.width != after.width || before.height != after.height || before.bytesPerLine != after.bytesPerLine ||
        before.bytesPerPixel != after.bytesPerPixel)
        return true;
    const int height = after.height;
    // A screen shorter than both edges together is compared whole rather than not at all.
    const int firstRow = height > 2 * kScreenCheckEdgeRows ? kScreenCheckEdgeRows : 0;
    const int endRow = height > 2 * kScreenCheckEdgeRows ? height - kScreenCheckEdgeRows : height;
    const std::size_t rowBytes = std::min<std::size_t>(std::size_t(after.width) * std::size_t(after.bytesPerPixel),
                                                       std::size_t(after.bytesPerLine));
    const int bpp = after.bytesPerPixel;

    std::vector<std::pair<int, int>> holes;  // column ranges [from, to) of one row
    for (int row = firstRow; row < endRow; ++row) {
        const std::uint8_t* a = before.bits + std::size_t(row) * std::size_t(before.bytesPerLine);
        const std::uint8_t* b = after.bits + std::size_t(row) * std::size_t(after.bytesPerLine);
        holes.clear();
        for (const ScreenRect& r : ignore) {
            if (row < r.y || row >= r.y + r.height) continue;
            const int from = std::clamp(r.x, 0, after.width);
            const int to = std::clamp(r.x + r.width, 0, after.width);
            if (from < to) holes.emplace_back(from, to);
        }
        if (holes.empty()) {
            if (std::memcmp(a, b, rowBytes) != 0) return true;
            continue;
        }
        std::sort(holes.begin(), holes.end());
        int x = 0;
        for (const auto& [from, to] : holes) {
            if (from > x && std::memcmp(a + std::size_t(x) * bpp, b + std::size_t(x) * bpp, std::size_t(from - x) * bpp) != 0)
                return true;
            x = std::max(x, to);
        }
        if (x < after.width &&
            std::memcmp(a + std::size_t(x) * bpp, b + std::size_t(x) * bpp, rowBytes - std::size_t(x) * bpp) != 0)
            return true;
    }
    return false;
}

}  // namespace kalimo
