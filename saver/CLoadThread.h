#pragma once
// The render thread of a role that plays shows (its ShowWorkers owns it): while no show runs it
// does the idle watch's screen check; during a show it loads the album's pictures (stage 1), waits
// for the clip time to pass and starts the music (stage 9), draws frames at most every 16 ms with
// background builds in between (stage 10), and releases the engine once the window has closed
// (stage 11).

#include "core/AppContext.h"
#include "saver/MusicControl.h"
#include "saver/PlayerHolder.h"
#include "saver/ShowSession.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace kalimo {

// Turn of the render thread while no show is on or a failed one waits to be closed; a move of the
// stage ends the wait at once, so the turn can be long: a program left in the tray for hours should
// cost next to nothing. During a show it takes a turn every millisecond.
inline constexpr int kIdlePollMs = 100;

struct LoadThreadSetup {
    AppContext* context = nullptr;   // quitFlag, saverRunning, paths
    PlayerHolder* holder = nullptr;
    ShowSession* show = nullptr;     // playbackStart, clipDuration
    std::shared_ptr<MusicControl> music;
    std::function<std::int64_t()> clock;   // ms; playerClockMs when empty
    // Real sleeps when empty (a turn's pause then ends early when the stage moves).
    std::function<void(int ms)> sleep;
    // The idle watch's screen-change check, run on every turn while no show is on; may be empty.
    std::function<void()> idleCheck;
};

// Gives the calling thread the highest priority the system grants without privileges; failures are
// ignored. Returns the nice value reached.
int raiseThreadPriority();

class CLoadThread {
public:
    explicit CLoadThread(LoadThreadSetup setup);
    // Stops the thread and waits for it (stop()).
    ~CLoadThread();
    CLoadThread(const CLoadThread&) = delete;
    CLoadThread& operator=(const CLoadThread&) = delete;

    // False when the thread cannot be created ("建立线程错误1！").
    bool start();
    // Asks the thread to leave, wakes it from its pause and waits for it. It leaves at its next
    // turn, as when quitFlag is set; a picture load under way ends first.
    void stop();
    // One turn of the loop; false once quitFlag is set or a stop was asked for. Tests call it
    // directly.
    bool turn();
    // The kernel's id of the running thread (0 before it runs), for measuring its CPU time.
    int threadId() const { return tid_.load(); }

private:
    void loadStep();
    void waitStep();
    void drawStep();
    void releaseStep();
    // True when a start was asked of the music player.
    bool startMusic();
    std::int64_t now() const;
    void sleepMs(int ms) const;
    // The pause at the start of a turn taken in `stage`.
    void pause(int ms, std::uint8_t stage) const;
    bool leaving() const;

    LoadThreadSetup setup_;
    std::int64_t lastFrameMs_ = 0;
    int nextPauseMs_ = 1;  // the pause before the next turn while a show plays
    std::atomic<int> tid_{0};
    std::atomic<bool> stopRequested_{false};
    std::thread thread_;
};

}  // namespace kalimo
