#pragma once
// A task of the download list and a worker's slot.
//
// The window owns the task table. A slot is shared with one worker: the window fills its fields
// only while the slot is free and then publishes it with state 1; from then on the worker writes
// the byte counts, and every change of state is a compare-and-swap, so a cancel (5) that races
// with the end of a transfer can never be overwritten by the result, nor the result land in a
// task that was freed meanwhile.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <filesystem>
#include <string>

namespace kalimo {

enum DownloadState : int {
    kDownloadFree = 0,
    kDownloadQueued = 1,
    kDownloadTransferring = 2,
    kDownloadDone = 3,
    kDownloadFailed = 4,
    kDownloadCancel = 5,  // slots only: the window asks the worker to stop
};

struct DownloadTask {
    int state = kDownloadFree;
    int index = 0;              // own position in the table
    std::uint64_t ticket = 0;   // new for every use of the entry, so a late slot result is recognised
    int kind = 0;
    std::string url;
    std::filesystem::path localPath;
    std::string fileName;
    std::int64_t totalBytes = 0;
    std::int64_t doneBytes = 0;
    std::string reason;         // why it failed, as the worker saw it
    int row = -1;               // row in the list; -1 when not listed
};

struct DownloadSlot {
    std::atomic<int> state{kDownloadFree};
    std::atomic<std::int64_t> totalBytes{0};
    std::atomic<std::int64_t> doneBytes{0};
    // Written by the window only while the slot is free; read by the worker after it saw state 1.
    int taskIndex = -1;
    std::uint64_t ticket = 0;
    int kind = 0;
    std::string url;
    std::filesystem::path localPath;
    std::string fileName;
    std::string reason;  // written by the worker before it sets 4
    // The worker sleeps here between tasks; the window wakes it when it hands out or cancels.
    std::mutex wakeMutex;
    std::condition_variable wake;
};

// Wakes the slot's worker after its state (or the quit flag) changed.
inline void wakeWorker(DownloadSlot& slot) {
    { std::lock_guard lock(slot.wakeMutex); }  // a worker between its check and its wait sees the change
    slot.wake.notify_all();
}

inline constexpr int kDownloadTasks = 1024;
inline constexpr int kDownloadSlots = 5;

}  // namespace kalimo
