#pragma once
// Waiting in tests without an event loop: a condition polled until it holds or the time is up.
// (With Qt objects that need their events, use pumpUntil of support/Application.h.)

#include <chrono>
#include <functional>
#include <thread>

namespace kalimo::test {

// Polls `done` every 10 ms for up to `ms`; true as soon as it holds. `done` is asked once per
// round, never again after the time is up (it may take what it finds).
inline bool waitUntil(const std::function<bool()>& done, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace kalimo::test
