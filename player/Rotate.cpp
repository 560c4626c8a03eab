// Rotation of a picture into another surface, nearest neighbour, with the exact arithmetic the
// scenes were authored against (pi taken as 3.1415926, sampling offsets of 0.0001 and 0.5).

#include "player/Surface.h"

#include <algorithm>
#include <cmath>

namespace kalimo {

RotateResult rotateInto(Surface* src, int w, int h, double degrees, Surface* dst) {
    RotateResult res;
    if (w < 0 || h < 0 || w > 65535 || h > 65535) {  // keeps the output size within int
        res.status = kInvalidArgument;
        return res;
    }
    const double theta = degrees * 0.017453292222;
    const double sn = std::sin(theta), cs = std::cos(theta);
    const double xs[3] = {w * cs, -h * sn, w * cs - h * sn};
    const double ys[3] = {w * sn, h * cs, w * sn + h * cs};
    double minX = 0, maxX = 0, minY = 0, maxY = 0;  // corner (0,0) maps to the origin
    for (int k = 0; k < 3; ++k) {
        minX = std::min(minX, xs[k]);
        maxX = std::max(maxX, xs[k]);
        minY = std::min(minY, ys[k]);
        maxY = std::max(maxY, ys[k]);
    }
    res.outWidth = int(maxX - minX + 0.5);
    res.outHeight = int(maxY - minY + 0.5);
    const int x0 = int(minX - 0.5), y0 = int(minY - 0.5);

    if (!src || !dst || src == dst) {
        res.status = kInvalidArgument;
        return res;
    }
    if (!src->hasPixels() || !dst->hasPixels()) {
        res.status = kNullPointer;
        return res;
    }
    std::ptrdiff_t srcPitch = 0, dstPitch = 0;
    std::uint16_t* const sp = src->lock(&srcPitch);
    if (!sp) {
        res.status = kSurfaceBusy;
        return res;
    }
    std::uint16_t* const dp = dst->lock(&dstPitch);
    if (!dp) {
        src->unlock();
        res.status = kSurfaceBusy;
        return res;
    }
    if (dstPitch / dst->width() == 2) {
        // Reads stay inside the source picture and writes inside dst, whatever w and h claim.
        const int sw = std::min(w, src->width()), sh = std::min(h, src->height());
        const int ow = std::min(res.outWidth, dst->width()), oh = std::min(res.outHeight, dst->height());
        const auto* sbase = reinterpret_cast<const std::uint8_t*>(sp);
        auto* dbase = reinterpret_cast<std::uint8_t*>(dp);
        for (int j = 0; j < oh; ++j) {
            auto* drow = reinterpret_cast<std::uint16_t*>(dbase + j * dstPitch);
            for (int i = 0; i < ow; ++i) {
                const double sx = cs * (x0 + i) + sn * (y0 + j) + 0.0001;
                const double sy = cs * (y0 + j) - sn * (x0 + i) + 0.0001;
                if (sx >= 0 && sx < sw && sy >= 0 && sy < sh)
                    drow[i] = reinterpret_cast<const std::uint16_t*>(sbase + std::ptrdiff_t(sy) * srcPitch)[int(sx)];
            }
        }
    }
    dst->unlock();
    src->unlock();
    return res;
}

}  // namespace kalimo
