#pragma once
// The music player of a role that plays shows: its control block and its two workers. The role
// owns it (in ShowWorkers); destroying it stops the workers and waits for them.

#include "core/AppContext.h"
#include "core/Process.h"
#include "saver/CMusicThread.h"
#include "saver/CTaskThread.h"
#include "saver/MusicControl.h"

#include <memory>

namespace kalimo {

// The workers go first (the task worker, then the music worker), the control block after them; a
// replaced music worker stuck in the audio service keeps its own share of the block.
struct MusicRuntime {
    std::shared_ptr<MusicControl> control = std::make_shared<MusicControl>();
    std::unique_ptr<MusicWorkerHost> musicWorker;  // replaced by the watchdog when it hangs
    std::unique_ptr<CTaskThread> taskWorker;
};

// Starts (or starts afresh) the music worker (CMusicThread) of `music`. False when the thread
// cannot be created ("建立线程错误4！"). `audio` makes the audio service (the system's, from the
// program).
bool startMusicWorker(MusicRuntime& music, AppContext& ctx, AudioFactory audio);
// Starts the task worker (CTaskThread): check passes over the playlist through the check process,
// and the UPDATE_TIME heartbeat. False when the thread cannot be created ("建立线程错误3！").
// `process` starts the check processes and must outlive the worker.
bool startTaskWorker(MusicRuntime& music, AppContext& ctx, Process& process, AudioFactory audio);

}  // namespace kalimo
