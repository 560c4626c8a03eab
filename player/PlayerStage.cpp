#include "player/PlayerStage.h"

#include <algorithm>
#include <chrono>

namespace kalimo {

bool ShowStage::advance(std::uint8_t from, std::uint8_t to) {
    if (!stage_.compare_exchange_strong(from, to)) return false;
    // Taking the lock once orders this move after any waiter's last look at the stage, so that its
    // wait cannot begin after the notification and miss it.
    { std::lock_guard lock(mutex_); }
    moved_.notify_all();
    return true;
}

bool ShowStage::end() {
    for (std::uint8_t s = stage_.load(); s != kStageEnding; s = stage_.load())
        if (advance(s, kStageEnding)) return true;
    return false;
}

bool ShowStage::waitUntil(const std::function<bool(std::uint8_t)>& done, int timeoutMs) const {
    if (done(stage_.load())) return true;
    std::unique_lock lock(mutex_);
    const std::uint64_t interrupts = interrupts_;
    moved_.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                    [&] { return done(stage_.load()) || interrupts_ != interrupts; });
    return done(stage_.load());
}

void ShowStage::interrupt() {
    {
        std::lock_guard lock(mutex_);
        ++interrupts_;
    }
    moved_.notify_all();
}

std::uint8_t ShowStage::waitWhile(std::uint8_t stage, int timeoutMs) const {
    waitUntil([stage](std::uint8_t s) { return s != stage; }, timeoutMs);
    return stage_.load();
}

}  // namespace kalimo
