#pragma once
// A download worker (`CDLThread`): polls its slot and runs the transfer it is handed.

#include "core/Clock.h"
#include "download/DownloadTask.h"
#include "download/Transfer.h"

#include <atomic>

namespace kalimo {

// One poll: when the slot holds a handed-out task, transfers it and leaves 3 (done), 4 (failed)
// or, when the window cancelled meanwhile, 0. Returns true when a transfer ran.
bool runSlotOnce(DownloadSlot& slot, Transfer& transfer, const std::atomic<int>& quitFlag);

// Polls every 1–10 ms until `quitFlag` is set.
void runWorker(DownloadSlot& slot, Transfer& transfer, const std::atomic<int>& quitFlag, Clock& clock);

}  // namespace kalimo
