#pragma once
// One injectable steady clock. Windows, workers and the idle watch take a Clock& so that tests
// drive time with FakeClock instead of waiting in real time.

#include <chrono>
#include <cstdint>
#include <thread>

namespace kalimo {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds of a steady clock (arbitrary epoch, never goes back).
    virtual std::int64_t nowMs() const = 0;
    // Waits about `ms` milliseconds (a fake clock advances instead).
    virtual void sleepMs(int ms) = 0;
};

class SteadyClock final : public Clock {
public:
    std::int64_t nowMs() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void sleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

// The process's one real clock.
inline Clock& steadyClock() {
    static SteadyClock clock;
    return clock;
}

// For tests: time moves only when told (sleepMs advances it).
class FakeClock final : public Clock {
public:
    explicit FakeClock(std::int64_t startMs = 1'000'000) : now_(startMs) {}
    std::int64_t nowMs() const override { return now_; }
    void sleepMs(int ms) override { now_ += ms; }
    void advance(std::int64_t ms) { now_ += ms; }
    void set(std::int64_t ms) { now_ = ms; }

private:
    std::int64_t now_;
};

}  // namespace kalimo
