#include "player/Cartoons.h"

#include "player/Clip.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kalimo {
namespace {

// Degrees to radians with pi taken as 3.1415926, as the scene data were tuned with.
constexpr double kRadiansPerDegree = 0.017453292222;

std::int16_t toCoordinate(double v) {
    if (!(v == v)) return 0;
    v = std::trunc(v);
    return std::int16_t(std::clamp(v, double(std::numeric_limits<std::int16_t>::min()),
                                   double(std::numeric_limits<std::int16_t>::max())));
}

bool insideBox(const CartoonState& s, const MotionBox& box) {
    return s.x >= box.minX && s.x <= box.maxX && s.y >= box.minY && s.y <= box.maxY;
}

}  // namespace

std::int16_t pathCoordinate(int base, int velocity, std::uint32_t n) {
    return toCoordinate(double(base) + double(velocity) * 0.1 * double(n));
}

std::int16_t floatCoordinate(int origin, int speed, std::uint32_t n, double trig) {
    return toCoordinate(double(origin) + double(speed) * 0.1 * double(n) * trig);
}

double cosDegrees(int degrees) { return std::cos(degrees * kRadiansPerDegree); }
double sinDegrees(int degrees) { return std::sin(degrees * kRadiansPerDegree); }

int reflectHorizontal(int angle, int value) {
    if (angle >= 0 && angle <= 180) return 180 - value;
    if (angle > 180 && angle <= 359) return 540 - value;
    return value;
}

int reflectVertical(int angle, int value) {
    if (angle >= 0 && angle <= 359) return 360 - value;
    return value;
}

Rect cartoonCell(const CartoonRecord& c, std::uint32_t r) {
    const std::uint32_t rate = std::max<std::uint32_t>(c.rate, 1);
    const std::uint32_t count = std::uint32_t(std::max<int>(c.frameCount, 1));
    const std::uint32_t row = std::max<std::uint32_t>(c.row, 1);
    const std::uint32_t e = (r / rate) % count;
    const int column = int(e % row), line = int(e / row);
    return rectAt(c.pos.x + column * c.pos.w, c.pos.y + line * c.pos.h, c.pos.w, c.pos.h);
}

std::optional<int> alphaAt(const AlphaPath& path, std::int64_t r) {
    for (const AlphaStep& s : path) {
        if (s.step == 0) break;
        if (r < s.start || r > s.end) continue;
        std::int64_t a = s.startAlpha + (r - s.start) * s.step;
        a = s.step < 0 ? std::max<std::int64_t>(a, s.limit) : std::min<std::int64_t>(a, s.limit);
        return int(std::clamp<std::int64_t>(a, 0, 255));
    }
    return std::nullopt;
}

void resetCartoon(const CartoonRecord& c, CartoonState& s) {
    s.segment = 0;
    s.waitReload = 0;
    s.stepCount = 0;
    s.x = c.path[0].x;
    s.y = c.path[0].y;
    // The float origin starts at point 0; the angle starts as written (undoing earlier bounces).
    s.originX = c.path[0].x;
    s.originY = c.path[0].y;
    s.floatAngle = c.floatStart;
}

void moveCartoon(const CartoonRecord& c, CartoonState& s, int width, int height) {
    const bool floating = c.floatParam[0] > 0;
    const bool loop = !floating && c.loop == 1;
    const int current = floating ? 0 : loop ? (s.segment & 1) : std::min<int>(s.segment, kPathPoints - 1);
    const PathPoint& p = c.path[current];
    if (p.vx == 0 && p.vy == 0) return;
    if (!insideBox(s, kCartoonBox)) return;
    const std::uint32_t n = s.stepCount;

    if (floating) {
        if (s.segment > 0) {  // wait counter after a bounce
            --s.segment;
            return;
        }
        const int distance = c.floatParam[0], mode = c.floatParam[1], speed = c.floatParam[3];
        const int angle = s.floatAngle;
        s.x = floatCoordinate(s.originX, speed, n, cosDegrees(angle));
        s.y = floatCoordinate(s.originY, speed, n, sinDegrees(angle));
        bool bounce = false;
        if (mode == 1 || mode == 2) {
            if (!(s.x > 0 && s.x + c.pos.w < width && std::abs(s.originX - s.x) <= distance)) {
                s.floatAngle = std::int16_t(reflectHorizontal(angle, angle));
                bounce = true;
            }
        } else if (mode == 3 || mode == 4) {
            if (!(s.y > 0 && s.y + c.pos.h < height && std::abs(s.y - s.originY) <= distance)) {
                s.floatAngle = std::int16_t(reflectVertical(angle, angle));
                bounce = true;
            }
        }
        if (bounce) {
            s.originX = s.x;
            s.originY = s.y;
            s.segment = s.waitReload;
            s.stepCount = 0;
        }
        return;
    }

    if (loop) {
        const PathPoint& other = c.path[1 - current];
        s.x = pathCoordinate(p.x, p.vx, n);
        s.y = pathCoordinate(p.y, p.vy, n);
        if (s.x == other.x && s.y == other.y) {
            s.segment = std::uint8_t(1 - current);
            s.stepCount = 0;
        }
        return;
    }

    s.x = pathCoordinate(p.x, p.vx, n);
    s.y = pathCoordinate(p.y, p.vy, n);
    // Only an exact landing moves on: a velocity that steps over the next point carries on past it.
    if (current + 1 < kPathPoints) {
        const PathPoint& next = c.path[current + 1];
        if (s.x == next.x && s.y == next.y) {
            s.segment = std::uint8_t(current + 1);
            s.stepCount = 0;
        }
    }
}

namespace {

// The whole picture into the cache at (0,0). Only its extent is read and written: the picture is
// zero beyond it, and so must the cache be, but there only what an earlier picture wrote needs
// clearing; the pages nothing was ever written to stay the system's and read as zero.
void copyPicture(SurfacePool& pool, bool slide, int slot, Surface* cache, Surface* picture, const Rect& extent) {
    const Rect whole = picture->bounds();
    const Rect area{0, 0, std::clamp(extent.right, 0, whole.right), std::clamp(extent.bottom, 0, whole.bottom)};
    const Rect old = pool.cacheExtent(slide, slot);
    copyClipped(cache, 0, 0, picture, area, false);
    cache->fillRect(Rect{area.right, 0, old.right, std::min(area.bottom, old.bottom)}, 0);
    cache->fillRect(Rect{0, area.bottom, old.right, old.bottom}, 0);
    pool.setCacheExtent(slide, slot, area);
}

}  // namespace

void fillAnimationCache(PlayerEngine& engine, const std::array<CartoonRecord, kMaxCartoons>& cartoons,
                        std::array<CartoonState, kMaxCartoons>& states, AnimationCacheList& list, bool slide) {
    SurfacePool& pool = engine.pool();
    list.count = 0;
    for (int i = 0; i < kMaxCartoons; ++i) {
        states[i].cacheSlot = -1;
        const int a = cartoons[i].image;
        if (a == 0) continue;
        int slot = -1;
        for (int k = 0; k < list.count; ++k)
            if (list.pictures[k] == a) slot = k;
        if (slot < 0 && list.count < SurfacePool::kCacheSlots) {
            slot = list.count++;
            list.pictures[slot] = std::uint8_t(a);
            Surface* cache = slide ? pool.slideAnimationCache(slot) : pool.animationCache(slot);
            Surface* picture = pool.animationPicture(a);
            if (cache && picture) copyPicture(pool, slide, slot, cache, picture, pool.animationExtent(a));
        }
        states[i].cacheSlot = std::int8_t(slot);
    }
}

bool advanceCartoon(PlayerEngine& engine, const CartoonRecord& c, CartoonState& s, std::uint32_t t,
                    CartoonPlacement& out) {
    if (c.image == 0) return false;
    if (c.run3d == 1 && !engine.settings().hardwareEffects) return false;
    if (std::int64_t(t) < c.startFrame || std::int64_t(t) > c.endFrame) return false;
    out.r = std::int64_t(t) - c.startFrame;
    const Rect cell = cartoonCell(c, std::uint32_t(out.r));
    ++s.stepCount;
    moveCartoon(c, s, engine.width(), engine.height());
    out.source = cell;
    out.target = rectAt(s.x, s.y, c.pos.w, c.pos.h);
    return true;
}

void blendThroughScratch(PlayerEngine& engine, Surface* page, Surface* picture, const Rect& source,
                         const Rect& target, int alpha) {
    Surface* scratch = engine.pool().scratch(1);
    if (!page || !picture || !scratch) return;
    copy(scratch, target.left, target.top, page, target, false);
    copy(scratch, target.left, target.top, picture, source, true);
    blendRect(page, scratch, alpha, target.left, target.top, target.right, target.bottom);
}

void drawCartoonPicture(PlayerEngine& engine, const CartoonRecord& c, Surface* cache, const CartoonPlacement& p,
                        Surface* page) {
    if (!cache || !page) return;
    Rect target = p.target, source = p.source;
    if (!clipPair(target, source, std::min(engine.width(), page->width()), std::min(engine.height(), page->height()),
                  cache->width(), cache->height()))
        return;
    if (engine.settings().hardwareEffects) {
        if (const auto alpha = alphaAt(c.alphaPath, p.r); alpha && *alpha <= 254) {
            blendThroughScratch(engine, page, cache, source, target, *alpha);
            return;
        }
    }
    copy(page, target.left, target.top, cache, source, true);
}

void drawScreenCartoons(PlayerEngine& engine, const ScreenRecord& screen, std::uint32_t t, int layer, Surface* page) {
    EngineState& st = engine.state();
    for (int i = 0; i < kMaxCartoons; ++i) {
        const CartoonRecord& c = screen.cartoons[i];
        if (c.image == 0 || c.foreground != layer) continue;
        CartoonPlacement placement;
        if (!advanceCartoon(engine, c, st.cartoons[i], t, placement)) continue;
        const int slot = st.cartoons[i].cacheSlot;
        if (slot < 0) continue;
        drawCartoonPicture(engine, c, engine.pool().animationCache(slot), placement, page);
    }
}

}  // namespace kalimo
