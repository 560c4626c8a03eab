#include "player/Clip.h"

#include <algorithm>

namespace kalimo {

bool clipToOutput(Rect& t, Rect& s, int width, int height) {
    if (t.right <= 0 || t.left >= width || t.bottom <= 0 || t.top >= height) return false;
    if (t.left < 0) {
        s.left += -t.left;
        t.left = 0;
        t.right = s.right - s.left;
    }
    if (t.top < 0) {
        s.top += -t.top;
        t.top = 0;
        t.bottom = s.bottom - s.top;
    }
    if (t.right > width) {
        s.right -= t.right - width;
        t.right = width;
    }
    if (t.bottom > height) {
        s.bottom = s.top + (height - t.top);
        t.bottom = height;
    }
    return !t.empty() && !s.empty();
}

bool clipPair(Rect& t, Rect& s, int width, int height, int sourceWidth, int sourceHeight) {
    // Cut the source to its surface first and move the target by the same amounts.
    if (s.left < 0) { t.left -= s.left; s.left = 0; }
    if (s.top < 0) { t.top -= s.top; s.top = 0; }
    if (s.right > sourceWidth) { t.right -= s.right - sourceWidth; s.right = sourceWidth; }
    if (s.bottom > sourceHeight) { t.bottom -= s.bottom - sourceHeight; s.bottom = sourceHeight; }
    if (t.empty() || s.empty()) return false;
    return clipToOutput(t, s, width, height);
}

int copyClipped(Surface* dst, int x, int y, Surface* src, Rect source, bool withKey) {
    if (!dst || !src) return kInvalidArgument;
    Rect target = rectAt(x, y, source.width(), source.height());
    if (!clipPair(target, source, dst->width(), dst->height(), src->width(), src->height())) return kSurfaceOk;
    return copy(dst, target.left, target.top, src, source, withKey);
}

int stretchClipped(Surface* dst, Rect t, Surface* src, Rect s, bool withKey) {
    if (!dst || !src) return kInvalidArgument;
    if (t.empty() || s.empty()) return kSurfaceOk;
    const Rect sb = src->bounds(), db = dst->bounds();
    const bool sourceInside = s.left >= 0 && s.top >= 0 && s.right <= sb.right && s.bottom <= sb.bottom;
    const bool targetInside = t.left >= 0 && t.top >= 0 && t.right <= db.right && t.bottom <= db.bottom;
    if (sourceInside && targetInside) return stretch(dst, t, src, s, withKey);
    // Map the visible target back onto the source proportionally (64-bit: sizes come from files).
    const double sx = double(s.width()) / t.width(), sy = double(s.height()) / t.height();
    Rect vt{std::max(t.left, 0), std::max(t.top, 0), std::min(t.right, db.right), std::min(t.bottom, db.bottom)};
    if (vt.empty()) return kSurfaceOk;
    Rect vs{s.left + int((vt.left - t.left) * sx), s.top + int((vt.top - t.top) * sy),
            s.left + int((vt.right - t.left) * sx + 0.999999), s.top + int((vt.bottom - t.top) * sy + 0.999999)};
    // A source reaching past its surface: keep the part inside and shrink the target to match.
    if (vs.left < 0 || vs.top < 0 || vs.right > sb.right || vs.bottom > sb.bottom) {
        const Rect cs{std::max(vs.left, 0), std::max(vs.top, 0), std::min(vs.right, sb.right),
                      std::min(vs.bottom, sb.bottom)};
        if (cs.empty()) return kSurfaceOk;
        const double tx = double(vt.width()) / vs.width(), ty = double(vt.height()) / vs.height();
        vt = Rect{vt.left + int((cs.left - vs.left) * tx), vt.top + int((cs.top - vs.top) * ty),
                  vt.left + int((cs.right - vs.left) * tx), vt.top + int((cs.bottom - vs.top) * ty)};
        vs = cs;
        if (vt.empty()) return kSurfaceOk;
    }
    vs.right = std::max(vs.right, vs.left + 1);
    vs.bottom = std::max(vs.bottom, vs.top + 1);
    vs.right = std::min(vs.right, sb.right);
    vs.bottom = std::min(vs.bottom, sb.bottom);
    return stretch(dst, vt, src, vs, withKey);
}

}  // namespace kalimo
