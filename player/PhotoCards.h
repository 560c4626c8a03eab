#pragma once
// Photo cards: the small photos of a screen, each put on a card at screen start (crop, blank
// backing, mirror for the reverse side, frame shape, decoration, rotation, soft mask) and then
// moved and drawn every frame, front side first, reverse side after.

#include "formats/SceneModel.h"
#include "player/PlayerEngine.h"
#include "player/Surface.h"

namespace kalimo {

inline constexpr int kVerticalPhotoWidth = 576;

// Card size of a small photo: its SIZE, a portrait photo's card no wider than the photo.
void cardSize(const SmallPhotoRecord& record, bool vertical, int& w, int& h);

// Builds the front (and reverse) card of small-photo slot `slot` of `screen` and sets the slot's
// runtime state. Slots beyond the pool's card surfaces are left unbuilt and never drawn.
void buildCards(PlayerEngine& engine, const ScreenRecord& screen, int slot);
// The two halves of buildCards. The card surfaces of the slot, with what was built recorded in
// `front` and `reverse`: the engine builds them ahead, while no screen shows the cards.
void buildCardSurfaces(PlayerEngine& engine, const ScreenRecord& screen, int slot, CardState& front,
                       CardState& reverse);
// buildCardSurfaces in two steps: the photo on the card and its mirror (false when the slot
// builds no card), then the frame shape, the decoration and the turn.
bool buildCardPhotos(PlayerEngine& engine, const ScreenRecord& screen, int slot, CardState& front, CardState& reverse);
void finishCards(PlayerEngine& engine, const ScreenRecord& screen, int slot, CardState& front, CardState& reverse);
// Queues the soft mask of the slot's built front card (the engine's state), if it has one.
void queueCardMask(PlayerEngine& engine, const ScreenRecord& screen, int slot);

// Runtime state of the slot's phases at screen start (segment, FLOAT set-up).
void resetCardState(const SmallPhotoRecord& record, CardState& front, CardState& reverse);

// One frame of a card's motion; `reverseSide` selects the reverse path, FLOAT and motion box.
void moveCard(PlayerEngine& engine, const PathPoints& path, CardState& state, bool reverseSide);

// Moves and draws all cards of the screen at screen frame t onto `page`.
void drawPhotoCards(PlayerEngine& engine, ScreenRecord& screen, std::uint32_t t, Surface* page);

}  // namespace kalimo
