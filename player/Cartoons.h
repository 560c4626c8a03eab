#pragma once
// Cartoons: sprite-sheet animations that stand, follow a path, shuttle (LOOP) or float and bounce,
// optionally through an alpha path. The rules here serve the screen cartoons and, through the same
// functions, the slide cartoons.

#include "formats/SceneModel.h"
#include "player/PlayerEngine.h"
#include "player/Surface.h"

#include <cstdint>
#include <optional>

namespace kalimo {

// Positions move only inside this box; outside it an element stops where it is.
struct MotionBox {
    int minX, maxX, minY, maxY;
};
inline constexpr MotionBox kCartoonBox{-800, 1500, -800, 1500};

// A coordinate `base + v/10 × n`, truncated toward zero and held in 16 bits.
std::int16_t pathCoordinate(int base, int velocity, std::uint32_t n);
// A FLOAT coordinate: origin + speed/10 × n × (cos or sin of the angle in degrees).
std::int16_t floatCoordinate(int origin, int speed, std::uint32_t n, double trig);
double cosDegrees(int degrees);
double sinDegrees(int degrees);
// Bounce reflections of a FLOAT angle. The case is chosen by `angle`; the formula is applied to
// `value` (cards keep a random offset on top of their stored angle).
int reflectHorizontal(int angle, int value);
int reflectVertical(int angle, int value);

// The sprite cell shown r frames after the cartoon's start: cell e = (r div RATE) mod FRAME_COUNT,
// taken from column e mod ROW and row e div ROW of the sheet. RATE, ROW or FRAME_COUNT of 0 (only
// a damaged script) count as 1.
Rect cartoonCell(const CartoonRecord& cartoon, std::uint32_t r);

// Alpha at r frames after the element's start: the first step of the path whose window holds r,
// limited to the step's limit, never below 0; no value when no step applies.
std::optional<int> alphaAt(const AlphaPath& path, std::int64_t r);

// Runtime state at the start of a screen (or slide sequence); cacheSlot is kept.
void resetCartoon(const CartoonRecord& cartoon, CartoonState& state);
// One frame of motion (the caller has incremented stepCount).
void moveCartoon(const CartoonRecord& cartoon, CartoonState& state, int width, int height);

// Copies each distinct animation picture the cartoons use into the next free cache surface and
// records every cartoon's slot. A fourth distinct picture finds no surface: its cartoons are not
// drawn (-1).
void fillAnimationCache(PlayerEngine& engine, const std::array<CartoonRecord, kMaxCartoons>& cartoons,
                        std::array<CartoonState, kMaxCartoons>& states, AnimationCacheList& list, bool slide);

// Visible part of a cartoon at time t (frame within the screen or slide sequence); advances its
// motion. Returns false when the cartoon is not drawn at t.
struct CartoonPlacement {
    Rect target, source;
    std::int64_t r = 0;     // frames since its start
};
bool advanceCartoon(PlayerEngine& engine, const CartoonRecord& cartoon, CartoonState& state, std::uint32_t t,
                    CartoonPlacement& placement);
// Draws a placed cartoon from `cache` onto `page`: blended through scratch 1 when the hardware
// effects are on and its alpha path gives 254 or less, else a white-keyed copy.
void drawCartoonPicture(PlayerEngine& engine, const CartoonRecord& cartoon, Surface* cache,
                        const CartoonPlacement& placement, Surface* page);

// The screen cartoons of one layer (FOREGROUP 0 or 1) at screen frame t, in index order.
void drawScreenCartoons(PlayerEngine& engine, const ScreenRecord& screen, std::uint32_t t, int layer, Surface* page);

// Draws `source` of `picture` keyed onto `page` at `target` with a constant alpha: the page's
// rectangle is copied into scratch 1, the picture keyed over it, and the result blended back.
void blendThroughScratch(PlayerEngine& engine, Surface* page, Surface* picture, const Rect& source,
                         const Rect& target, int alpha);

}  // namespace kalimo
