#pragma once
// What a role that plays screensaver shows owns from its start to its end (the main role, and the
// kalimo-tool commands that play shows): the music block with its workers, the album player's
// holder, the show session and the render thread. Destroying it stops every worker it started and
// waits for them: the render thread first, since it draws with the holder and starts the music.

#include "core/AppContext.h"
#include "core/Process.h"
#include "saver/AudioService.h"
#include "saver/CLoadThread.h"
#include "saver/MusicRuntime.h"
#include "saver/PlayerHolder.h"
#include "saver/ShowSession.h"

#include <functional>
#include <memory>

namespace kalimo {

class ShowWorkers {
public:
    explicit ShowWorkers(AppContext& context) : context_(context) {}
    ~ShowWorkers() { stop(); }
    ShowWorkers(const ShowWorkers&) = delete;
    ShowWorkers& operator=(const ShowWorkers&) = delete;

    // Each false when its thread cannot be created; the caller shows the message ("建立线程错误4！",
    // "建立线程错误3！", "建立线程错误1！"). `process` must outlive the task worker.
    bool startMusicWorker(AudioFactory audio) { return kalimo::startMusicWorker(music, context_, std::move(audio)); }
    bool startTaskWorker(Process& process, AudioFactory audio) {
        return kalimo::startTaskWorker(music, context_, process, std::move(audio));
    }
    // The render thread on this holder, session and music block; `idleCheck` as in LoadThreadSetup.
    bool startLoadThread(std::function<void()> idleCheck = {});
    // The running render thread, or null.
    CLoadThread* loader() const { return loader_.get(); }

    // Stops the render thread, then the task and music workers, and waits for them. Safe to call
    // more than once.
    void stop();

    AppContext& context() const { return context_; }

    MusicRuntime music;
    PlayerHolder holder;
    ShowSession show;

private:
    AppContext& context_;
    std::unique_ptr<CLoadThread> loader_;
};

}  // namespace kalimo
