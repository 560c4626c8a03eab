#include "player/Screenshot.h"

#include "core/FileIO.h"
#include "platform/JpegCodec.h"

#include <algorithm>
#include <system_error>

namespace kalimo {

std::filesystem::path screenshotFolder(const std::filesystem::path& programDir) {
    return programDir / "Data" / "截图";
}

void convertToBottomUpBgr(const std::uint16_t* pixels, std::ptrdiff_t pitchBytes, int width, int height,
                          std::vector<std::uint8_t>& out) {
    const std::size_t stride = bgrRowBytes(width);
    out.assign(stride * std::size_t(std::max(height, 0)), 0);
    for (int y = 0; y < height; ++y) {
        const auto* s = reinterpret_cast<const std::uint16_t*>(reinterpret_cast<const std::uint8_t*>(pixels) +
                                                                y * pitchBytes);
        std::uint8_t* d = out.data() + std::size_t(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x, d += 3) {
            const unsigned p = s[x];
            d[0] = std::uint8_t((p & 0x1F) << 3);
            d[1] = std::uint8_t(((p >> 5) & 0x3F) << 2);
            d[2] = std::uint8_t((p >> 11) << 3);
        }
    }
}

namespace {

int encodeLocked(const std::uint16_t* px, std::ptrdiff_t pitch, int w, int h, int quality,
                 std::vector<std::uint8_t>& jpg) {
    std::vector<std::uint8_t> bgr;
    convertToBottomUpBgr(px, pitch, w, h, bgr);
    const std::ptrdiff_t stride = std::ptrdiff_t(bgrRowBytes(w));
    // The bottom-up buffer is walked from its last row (the picture's top) backwards.
    if (!jpeg::encode(bgr.data() + (h - 1) * stride, w, h, -stride, jpeg::PixelOrder::Bgr, quality, jpg))
        return kOutOfMemory;
    return kSurfaceOk;
}

}  // namespace

int writeSurfaceJpeg(const Surface& surface, const std::filesystem::path& file, int quality) {
    if (!surface.hasPixels()) return kNullPointer;
    std::vector<std::uint8_t> jpg;
    if (const int st = encodeLocked(surface.row(0), surface.pitch(), surface.width(), surface.height(), quality, jpg);
        st < 0)
        return st;
    return writeFileAtomic(file, jpg) ? kSurfaceOk : kWriteFailed;
}

int saveScreenshot(Surface* frame, Surface* scratch, const std::filesystem::path& folder,
                   std::filesystem::path* saved, std::time_t when) {
    if (!frame || !scratch || frame == scratch || folder.empty()) return kInvalidArgument;
    const int w = frame->width(), h = frame->height();
    if (const int st = copy(scratch, 0, 0, frame, {0, 0, w, h}, false); st < 0) return st;
    std::ptrdiff_t pitch = 0;
    const std::uint16_t* px = scratch->lock(&pitch);
    if (!px) return kSurfaceBusy;
    std::vector<std::uint8_t> jpg;
    const int st = encodeLocked(px, pitch, w, h, 90, jpg);
    scratch->unlock();
    if (st < 0) return st;

    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    if (std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local) == 0) return kInvalidArgument;
    std::filesystem::path file = folder / (std::string(stamp) + ".jpg");
    for (int n = 1; std::filesystem::exists(file, ec) && n < 1000; ++n)
        file = folder / (std::string(stamp) + "_" + std::to_string(n) + ".jpg");
    if (std::filesystem::exists(file, ec)) return kWriteFailed;
    if (!writeFileAtomic(file, jpg)) return kWriteFailed;
    if (saved) *saved = file;
    return kSurfaceOk;
}

}  // namespace kalimo
