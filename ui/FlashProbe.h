#pragma once
// Whether Flash movies can be shown at all: a control must be made and a small movie must load in
// it. The settings page runs the probe once and keeps the answer as flashAvailable.

#include "saver/FlashControl.h"

#include <functional>

class QObject;

namespace kalimo {

// Starts the probe; `done` is called once, later, from the event loop. `timeoutMs` bounds the wait
// for the movie (the first load of the player can take seconds).
void probeFlash(const FlashControlFactory& factory, std::function<void(bool available)> done,
                int timeoutMs = 90000);

// The same, waiting in a local event loop for the answer.
bool probeFlashAndWait(const FlashControlFactory& factory, int timeoutMs = 90000);

// The probe movie: a white 32 x 32 stage of two frames.
std::vector<std::uint8_t> probeMovie();

}  // namespace kalimo
