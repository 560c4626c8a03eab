#pragma once
// The one-byte hand-over between the player window's thread and the render thread, and the
// ShowStage that owns it.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace kalimo {

enum PlayerStage : std::uint8_t {
    kStageIdle = 0,       // no show
    kStageLoading = 1,    // the render thread loads the album's pictures
    kStageFailed = 2,     // loading failed; the window shows the error text
    kStageLoaded = 9,     // pictures loaded, waiting for the clip time to pass
    kStagePlaying = 10,   // frames are drawn
    kStageEnding = 11,    // the window closed; the render thread releases the engine
};

// The stage of the show. It moves only by compare-and-swap, so that a thread acting on a stage
// it saw earlier cannot overwrite a move made meanwhile (an "ending" the window set while the
// render thread finished loading). Waiters sleep until the stage moves or their time is up: every
// wait here needs a bound (a render thread that does not answer must not hold the window for
// ever), which std::atomic::wait does not offer, so a condition variable pairs with the byte.
class ShowStage {
public:
    ShowStage() = default;
    ShowStage(const ShowStage&) = delete;
    ShowStage& operator=(const ShowStage&) = delete;

    std::uint8_t load() const { return stage_.load(); }

    // Moves from `from` to `to` when the stage is still `from`, and wakes the waiters. False when
    // it was not: someone moved it first, and the caller's step no longer applies.
    bool advance(std::uint8_t from, std::uint8_t to);
    // Moves whatever stage there is to ending, so that the render thread lets the engine go; false
    // when it was ending already.
    bool end();

    // Waits until `done(stage)` holds or timeoutMs have passed; true when it holds.
    bool waitUntil(const std::function<bool(std::uint8_t)>& done, int timeoutMs) const;
    bool waitFor(std::uint8_t stage, int timeoutMs) const {
        return waitUntil([stage](std::uint8_t s) { return s == stage; }, timeoutMs);
    }
    // Sleeps up to timeoutMs, less when the stage moves away from `stage`; the stage then.
    std::uint8_t waitWhile(std::uint8_t stage, int timeoutMs) const;
    // Ends the waits under way at once, whatever the stage: a waiting thread was asked to stop.
    void interrupt();

private:
    std::atomic<std::uint8_t> stage_{kStageIdle};
    mutable std::mutex mutex_;
    mutable std::condition_variable moved_;
    std::uint64_t interrupts_ = 0;  // guarded by mutex_
};

}  // namespace kalimo
