#pragma once
// The music player of the main role: its control block and its two workers, alive for the whole
// process (the process ends without joining them, as every worker of the main role).

#include "core/AppContext.h"
#include "core/Process.h"
#include "saver/CMusicThread.h"
#include "saver/CTaskThread.h"
#include "saver/MusicControl.h"

#include <memory>

namespace kalimo {

struct MusicRuntime {
    std::shared_ptr<MusicControl> control = std::make_shared<MusicControl>();
    std::unique_ptr<MusicWorkerHost> musicWorker;  // replaced by the watchdog when it hangs
    std::unique_ptr<CTaskThread> taskWorker;
};

// The one music runtime of the process; never destroyed.
MusicRuntime& musicRuntime();

// Starts the music worker (CMusicThread) of the main role. False when the thread cannot be created
// ("建立线程错误4！").
// `audio` makes the audio service (the system's, from the program).
bool startMusicWorker(AppContext& ctx, AudioFactory audio);
// Starts the task worker (CTaskThread): check passes over the playlist through the check process,
// and the UPDATE_TIME heartbeat. False when the thread cannot be created ("建立线程错误3！").
// `process` starts the check processes and must outlive the worker.
bool startTaskWorker(AppContext& ctx, Process& process, AudioFactory audio);

}  // namespace kalimo
