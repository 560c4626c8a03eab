#pragma once
// The task worker: on request it walks the playlist file, measures and checks one new song per
// pass (so that adding a large folder never blocks anything), drops records whose file has gone,
// and every 10 s it writes the program's liveness time stamp (CONFIG UPDATE_TIME) that the download
// manager watches.

#include "saver/MusicControl.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace kalimo {

struct TaskWorkerSetup {
    std::shared_ptr<MusicControl> control;
    std::shared_ptr<const std::atomic<int>> quitFlag;
    std::filesystem::path playlistFile;  // "msc.xl"
    std::filesystem::path configFile;    // "cfty.xl"
    // Length of a song in milliseconds (0 when it cannot be read).
    std::function<std::uint32_t(const std::filesystem::path&)> measureLength;
    // Whether the song plays (the check process).
    std::function<bool(const std::filesystem::path&)> checkSong;
};

// Local time as "%Y-%m-%d %H:%M:%S".
std::string updateTimeText();

enum class CheckPassResult {
    Empty,      // nothing left to check; checkState back to Idle
    Checked,    // one song checked and the list rewritten; checkState Requested again
    Abandoned,  // a new request or a cancel came in: nothing written
};

// One check pass over the playlist file. `between` runs between records (the heartbeat).
CheckPassResult runCheckPass(const TaskWorkerSetup& setup, const std::function<void()>& between = {});

class CTaskThread {
public:
    explicit CTaskThread(TaskWorkerSetup setup);
    // Asks the worker to stop and waits for it (a song check ends within its time limit).
    ~CTaskThread();
    CTaskThread(const CTaskThread&) = delete;
    CTaskThread& operator=(const CTaskThread&) = delete;
    bool start();

    struct Worker;

private:
    std::shared_ptr<Worker> worker_;
    std::thread thread_;
};

}  // namespace kalimo
