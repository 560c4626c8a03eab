#pragma once
// A download worker (`CDLThread`): polls its slot and runs the transfer it is handed.

#include "download/DownloadTask.h"
#include "download/Transfer.h"

#include <atomic>

namespace kalimo {

// One poll: when the slot holds a handed-out task, transfers it and leaves 3 (done), 4 (failed)
// or, when the window cancelled meanwhile, 0. Returns true when a transfer ran.
bool runSlotOnce(DownloadSlot& slot, Transfer& transfer, const std::atomic<int>& quitFlag);

// Runs the slot's transfers until `quitFlag` is set. Between tasks it sleeps until woken
// (wakeWorker) and looks again at least once a second, so an idle worker costs nothing.
void runWorker(DownloadSlot& slot, Transfer& transfer, const std::atomic<int>& quitFlag);

}  // namespace kalimo
