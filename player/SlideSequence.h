#pragma once
// Slide sequences: the run of full-screen slide pages at the end of every screen, the hand-over
// between screen and slides, and the start of the next screen.

#include "formats/SceneModel.h"
#include "player/PlayerEngine.h"
#include "player/Surface.h"

#include <cstdint>

namespace kalimo {

// The slide record a screen shows (its group and index, kept inside the model's tables).
const SlideRecord& chosenSlide(const SceneModel& model, const ScreenRecord& screen);

// Length L of the screen's slide sequence in frames.
std::uint32_t slideSequenceLength(const PlayerEngine& engine, const ScreenRecord& screen);

// Advances the slide clock, switches composeMode, builds pages and starts the next screen.
void slideStep(PlayerEngine& engine);

// Puts the screen page, the slide pages and the transitions between them into the composition.
void composeFinal(PlayerEngine& engine);

// Queues the worker build of slide page `page` (0–2) blended into a frame through a soft mask.
void requestSlidePage(PlayerEngine& engine, int page, int frameIndex, const Rect16& window, int photo,
                      const Rect16& crop, int orientation, int maskKind, int alpha);

// Draws the visible slide cartoons onto a surface.
void drawSlideCartoons(PlayerEngine& engine, Surface* surface);

// Worker side of a page request: fill staging 0–2 for the blend (false = nothing to blend), and
// put the finished blend into the request's staging page.
bool beginSlidePageRequest(PlayerEngine& engine, const BuildRequest& request, int& width, int& height);
void finishSlidePageRequest(PlayerEngine& engine, const BuildRequest& request);
// A finished batch of pages: each staging page goes onto its slide page.
void completeSlidePages(PlayerEngine& engine);

}  // namespace kalimo
