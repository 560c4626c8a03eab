#include "player/ScreenEffects.h"

#include "player/ParticleSheet.h"
#include "player/Surface.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace kalimo {

namespace {

// Degrees to radians with the π the motion tables were tuned with.
constexpr double kDegree = 0.017453292222;

std::uint32_t draw(std::mt19937& random, std::uint32_t n) { return std::uint32_t(random()) % n; }

// x of a re-entering particle: one of the columns 80, 180, 280, … across the output. An output
// narrower than 100 pixels still gets the first column rather than a division by zero.
int reentryColumn(int width, std::mt19937& random) {
    const int columns = std::max(1, width / 100);
    return int(draw(random, std::uint32_t(columns))) * 100 + 80;
}

int startAngle(int motion, std::mt19937& random) {
    switch (motion) {
    case 0: return 70 + int(draw(random, 15));
    case 1: return 150 + int(draw(random, 20));
    case 2: return 250 + int(draw(random, 15));
    case 3: return 30 + int(draw(random, 40));
    case 4: return 300 + int(draw(random, 40));
    default: return 210 + int(draw(random, 40));
    }
}

// Kind for a SCREEN_EFFECT value, 0 for none. Values outside the list (a hand-edited setting)
// mean no effect.
int kindForEffect(int effect, std::mt19937& random) {
    if (effect == kScreenEffectRandom) return int(draw(random, kParticleKinds)) + 1;
    if (effect >= 2 && effect < kScreenEffectCount) return effect - 1;
    return 0;
}

// The visible part of a 40×40 sprite at (x, y) on a W×H output: target and source cut together.
// False when nothing is visible.
bool clipSprite(const Particle& p, int width, int height, Rect& target, Rect& source) {
    const long long left = p.x, top = p.y, right = left + kParticleSize, bottom = top + kParticleSize;
    if (right <= 0 || left >= width || bottom <= 0 || top >= height) return false;
    source = Rect{p.source.left, p.source.top, p.source.right, p.source.bottom};
    if (source.width() != kParticleSize || source.height() != kParticleSize) return false;
    const int cutLeft = left < 0 ? int(-left) : 0;
    const int cutTop = top < 0 ? int(-top) : 0;
    const int cutRight = right > width ? int(right - width) : 0;
    const int cutBottom = bottom > height ? int(bottom - height) : 0;
    source.left += cutLeft;
    source.top += cutTop;
    source.right -= cutRight;
    source.bottom -= cutBottom;
    target = Rect{int(left) + cutLeft, int(top) + cutTop, int(right) - cutRight, int(bottom) - cutBottom};
    return !target.empty();
}

}  // namespace

bool isRisingKind(int kind) {
    switch (kind) {
    case 4: case 5: case 6: case 7: case 13: case 15: return true;
    default: return false;
    }
}

int loadParticleSheet(PlayerEngine& engine) {
    Surface* sheet = engine.pool().startPicture();
    if (!sheet) return kInvalidArgument;
    return fillParticleSheet(*sheet);
}

void setupParticles(PlayerEngine& engine) {
    ParticleFlight& flight = engine.state().particles;
    flight = ParticleFlight{};
    std::mt19937& random = engine.random();
    const int kind = kindForEffect(engine.settings().screenEffect, random);
    if (kind == 0) return;

    const int a = int(draw(random, 3));
    static constexpr int kFalling[3] = {0, 1, 3};
    static constexpr int kRising[3] = {2, 4, 5};
    const int motion = isRisingKind(kind) ? kRising[a] : kFalling[a];

    const int width = engine.width(), height = engine.height();
    const int cw = width / 6 + 1, ch = height / 5 + 1;
    for (int i = 0; i < ParticleFlight::kCapacity; ++i) {
        Particle& p = flight.particles[std::size_t(i)];
        p.kind = std::uint8_t(kind);
        p.motion = motion;
        p.sway = std::uint8_t(draw(random, 2));
        p.angle = startAngle(motion, random);
        p.column = int(draw(random, 10));
        p.x = int(draw(random, std::uint32_t(cw))) + cw * (i % 7);
        p.y = int(draw(random, std::uint32_t(ch))) + ch * (i % 6);
        p.originX = p.x;
        p.originY = p.y;
        p.distance = 20 + int(draw(random, 60));
        p.speed = int(draw(random, 15)) * 0.1 + 0.5;
        p.sway = std::uint8_t(draw(random, 2));
        p.alpha = std::uint8_t(35 + draw(random, 220));
        p.stepCount = 0;
        p.source = ParticleRect{kParticleSize * p.column, kParticleSize * (kind - 1),
                                kParticleSize * p.column + kParticleSize, kParticleSize * kind};
    }
    flight.count = ParticleFlight::kCapacity;
}

void moveParticle(Particle& p, int width, int height, std::mt19937& random) {
    const double n = p.stepCount;
    const double radians = p.angle * kDegree;
    const int dx = int(p.speed * n * std::cos(radians));
    const int dy = int(n * std::sin(radians) * p.speed);

    switch (p.motion) {
    case 0:
    case 2: {
        // Fall (0) or rise (2) with sway; a leg ends after `distance` pixels sideways or past the
        // far edge, where the particle comes back in at the opposite one.
        p.x = p.originX + (p.sway == 1 ? -dx : dx);
        p.y = p.originY + dy;
        const bool out = p.motion == 0 ? p.y > height + 50 : p.y < -50;
        if (std::abs(p.x - p.originX) > p.distance || out) {
            p.originX = p.x;
            if (out) {
                p.originY = p.motion == 0 ? -50 : height + 50;
                p.originX = reentryColumn(width, random);
            } else {
                p.originY = p.y;
            }
            p.sway = std::uint8_t(draw(random, 2));
            p.stepCount = 0;
        }
        break;
    }
    case 1:
    case 3: {
        // Fall to the left (1) or right (3), wrapping round at the side edges.
        p.x = p.originX + dx;
        p.y = p.originY + dy;
        const bool inside = p.motion == 1 ? p.x >= -50 : p.x <= width;
        if (std::abs(dy) > p.distance || !inside) {
            if (p.motion == 1 && p.x < -50) p.x = width + 50;
            if (p.motion == 3 && p.x > width) p.x = -50;
            p.originX = p.x;
            if (p.y > height + 50) {
                p.originY = -50;
                p.originX = reentryColumn(width, random);
            } else {
                p.originY = p.y;
            }
            p.sway = 0;
            p.stepCount = 0;
        }
        break;
    }
    case 4:
    case 5: {
        // Rise to the right (4) or left (5); past the side edge the next leg starts at the other
        // one, past the top the particle comes back in at the bottom.
        p.x = p.originX + dx;
        p.y = p.originY + dy;
        const bool sideOut = p.motion == 4 ? p.x > width : p.x < 0;
        if (std::abs(dy) > p.distance || sideOut) {
            if (sideOut) p.originX = p.motion == 4 ? -50 : width;
            else p.originX = p.x;
            if (p.y < 0) {
                p.originY = height;
                p.originX = reentryColumn(width, random);
            } else {
                p.originY = p.y;
            }
            p.sway = 0;
            p.stepCount = 0;
        }
        break;
    }
    default: break;
    }

    ++p.stepCount;
    const int kind = std::clamp(int(p.kind), 1, kParticleKinds);
    const int column = std::clamp(p.column, 0, 9);
    p.source = ParticleRect{kParticleSize * column, kParticleSize * (kind - 1), kParticleSize * column + kParticleSize,
                            kParticleSize * kind};
}

void drawParticles(PlayerEngine& engine) {
    ParticleFlight& flight = engine.state().particles;
    if (flight.count <= 0) return;
    const int count = std::min(flight.count, ParticleFlight::kCapacity);
    const int width = engine.width(), height = engine.height();
    std::mt19937& random = engine.random();
    for (int i = 0; i < count; ++i) moveParticle(flight.particles[std::size_t(i)], width, height, random);

    Surface* composition = engine.pool().composition();
    Surface* sheet = engine.pool().startPicture();
    if (!composition || !sheet) return;
    // Never past the composition, whatever the output size claims.
    const int clipW = std::min(width, composition->width());
    const int clipH = std::min(height, composition->height());

    if (!engine.settings().hardwareEffects) {
        for (int i = 0; i < count; ++i) {
            Rect target, source;
            if (!clipSprite(flight.particles[std::size_t(i)], clipW, clipH, target, source)) continue;
            copy(composition, target.left, target.top, sheet, source, true);
        }
        return;
    }

    // Each sprite with its own constant transparency: the frame under the sprite is laid into the
    // scratch surface, the sprite keyed over it, and the result blended back. Only the sprites'
    // rectangles of the scratch surface are ever read, so only they are refreshed.
    Surface* scratch = engine.pool().scratch(1);
    if (!scratch) return;
    for (int i = 0; i < count; ++i) {
        const Particle& p = flight.particles[std::size_t(i)];
        Rect target, source;
        if (!clipSprite(p, std::min(clipW, scratch->width()), std::min(clipH, scratch->height()), target, source))
            continue;
        if (copy(scratch, target.left, target.top, composition, target, false) < 0) continue;
        if (copy(scratch, target.left, target.top, sheet, source, true) < 0) continue;
        blendRect(composition, scratch, p.alpha, target.left, target.top, target.right, target.bottom);
    }
}

}  // namespace kalimo
