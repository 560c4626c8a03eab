#pragma once
// Transitions between pictures: screen to slides and back (kind 1), slide to slide (kind 2) and
// the entry of a photo card (kind 3).

#include "player/PlayerEngine.h"
#include "player/Surface.h"

#include <array>
#include <cstdint>

namespace kalimo {

enum TransitionKind { kTransitionScreenSlides = 1, kTransitionSlides = 2, kTransitionCardEntry = 3 };
inline constexpr std::uint32_t kTransitionFrames = 150;

// Builds the three global effect lists in a random order (prepareScenes). A source list that
// repeats a number is reduced to its distinct numbers.
void buildTransitionLists(PlayerEngine& engine);

// Advances the cursor of global list `list` by one, back to 0 at its length.
void advanceTransitionCursor(PlayerEngine& engine, int list);

// The effect number the next transition of `kind` uses (0 = none).
int transitionEffect(PlayerEngine& engine, int kind);

// The patches of one effect at progress f for a w×h area, in area coordinates. Patches that have
// not started or have no size yet are left out; all but effect 11 are clamped to the area on the
// right and at the bottom. Effect 11's bands are fixed pixel columns and are kept whole.
struct TransitionPatches {
    static constexpr int kCapacity = 128;   // effect 10 has the most: 10 × 12 cells
    std::array<Rect, kCapacity> rects{};
    int count = 0;
};
TransitionPatches transitionPatches(int effect, std::uint32_t f, int w, int h);

// Draws the incoming picture `sourceRect` of `source` into `area` of `destination` at progress f
// (frames since the transition began; above 150 counts as 150). Each patch is copied unscaled from
// the same place of `sourceRect` to the same place of `area`; a patch that does not lie inside
// both surfaces is skipped, and effect 11's bands are drawn only where they fit the area. Kind 3 draws with the source's white key onto the screen
// page; kinds 1 and 2 draw onto the old-page snapshot, which is then copied to the composition.
void drawTransition(PlayerEngine& engine, int kind, std::uint32_t f, Surface* source, const Rect& sourceRect,
                    Surface* destination, const Rect& area);

}  // namespace kalimo
