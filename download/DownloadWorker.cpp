#include "download/DownloadWorker.h"

#include "download/FileFetch.h"

#include <chrono>

namespace kalimo {
namespace {

class SlotProgress final : public FetchProgress {
public:
    SlotProgress(DownloadSlot& slot, const std::atomic<int>& quit) : slot_(slot), quit_(quit) {}
    void sizeKnown(std::int64_t total) override { slot_.totalBytes.store(total, std::memory_order_relaxed); }
    void received(std::int64_t done) override { slot_.doneBytes.store(done, std::memory_order_relaxed); }
    bool cancelled() override {
        return quit_.load(std::memory_order_relaxed) != 0 ||
               slot_.state.load(std::memory_order_acquire) == kDownloadCancel;
    }

private:
    DownloadSlot& slot_;
    const std::atomic<int>& quit_;
};

}  // namespace

bool runSlotOnce(DownloadSlot& slot, Transfer& transfer, const std::atomic<int>& quitFlag) {
    int expected = kDownloadQueued;
    if (!slot.state.compare_exchange_strong(expected, kDownloadTransferring, std::memory_order_acq_rel)) {
        // Cancelled before it started: the slot is free again.
        if (expected == kDownloadCancel) slot.state.store(kDownloadFree, std::memory_order_release);
        return false;
    }
    slot.totalBytes.store(0, std::memory_order_relaxed);
    slot.doneBytes.store(0, std::memory_order_relaxed);
    slot.reason.clear();
    SlotProgress progress(slot, quitFlag);
    FetchResult result = fetchFile(transfer, slot.url, slot.localPath, progress);
    bool ok = result.outcome == FetchOutcome::Done || result.outcome == FetchOutcome::Skipped;
    if (ok) {
        slot.totalBytes.store(result.bytes, std::memory_order_relaxed);
        slot.doneBytes.store(result.bytes, std::memory_order_relaxed);
    } else {
        slot.reason = result.reason;
    }
    expected = kDownloadTransferring;
    if (!slot.state.compare_exchange_strong(expected, ok ? kDownloadDone : kDownloadFailed, std::memory_order_acq_rel))
        slot.state.store(kDownloadFree, std::memory_order_release);  // the window cancelled: its task is gone
    return true;
}

void runWorker(DownloadSlot& slot, Transfer& transfer, const std::atomic<int>& quitFlag) {
    while (quitFlag.load(std::memory_order_relaxed) == 0) {
        runSlotOnce(slot, transfer, quitFlag);
        std::unique_lock lock(slot.wakeMutex);
        slot.wake.wait_for(lock, std::chrono::seconds(1), [&] {
            int state = slot.state.load(std::memory_order_acquire);
            return quitFlag.load(std::memory_order_relaxed) != 0 || state == kDownloadQueued || state == kDownloadCancel;
        });
    }
}

}  // namespace kalimo
