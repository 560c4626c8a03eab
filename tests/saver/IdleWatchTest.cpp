// The idle tick as tables: what counts as activity, when the platform saver is switched off, when
// a launch comes, and what holds it back.
#include "saver/IdleWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kalimo {
namespace {

constexpr std::int64_t kStart = 1'000'000;

TEST(IdleWatchTest, WaitTimeTable) {
    const std::vector<std::pair<int, int>> cases{{0, 1},   {1, 2},    {2, 3},    {3, 5},  {4, 10}, {5, 20},
                                                 {6, 30},  {7, 60},   {8, 120},  {9, 180}, {10, 360},
                                                 {11, 5},  {-1, 5},   {60, 5}};
    for (const auto& [index, minutes] : cases) EXPECT_EQ(waitMinutesFor(index), minutes) << "W_TIME " << index;
}

// Ticks every second from kStart + 1000 until a launch, with the cursor produced by `cursorAt`;
// returns the time of the launching tick, or -1.
template <typename CursorAt>
std::int64_t firstLaunch(IdleWatch& watch, int waitIndex, std::int64_t untilMs, CursorAt cursorAt) {
    for (std::int64_t t = kStart + 1000; t <= untilMs; t += 1000) {
        IdleObservation in;
        in.nowMs = t;
        in.waitTimeIndex = waitIndex;
        in.cursor = cursorAt(t);
        if (watch.tick(in).launch) return t;
    }
    return -1;
}

TEST(IdleWatchTest, LaunchComesAtTheFirstTickAfterTheWait) {
    // W_TIME 3 is five minutes: the tick at exactly 300 s is not "more than" the wait.
    IdleWatch watch(kStart);
    EXPECT_EQ(firstLaunch(watch, 3, kStart + 400000, [](std::int64_t) { return CursorPos{0, 0}; }), kStart + 301000);
    // One launch per idle period: the next comes a whole wait later.
    EXPECT_EQ(firstLaunch(watch, 3, kStart + 800000, [](std::int64_t) { return CursorPos{0, 0}; }), kStart + 602000);
}

TEST(IdleWatchTest, CursorCountsOnlyWhenBothAxesMove) {
    struct Case {
        const char* name;
        CursorPos (*at)(std::int64_t);
        bool launches;
    };
    const std::vector<Case> cases{
        {"still", [](std::int64_t) { return CursorPos{1, 1}; }, true},
        {"left and right only", [](std::int64_t t) { return CursorPos{int(t / 1000 % 2) * 50, 0}; }, true},
        {"up and down only", [](std::int64_t t) { return CursorPos{0, int(t / 1000 % 2) * 50}; }, true},
        {"diagonal every 5 s", [](std::int64_t t) { return CursorPos{int(t / 5000), int(t / 5000)}; }, false},
    };
    for (const Case& c : cases) {
        IdleWatch watch(kStart);
        EXPECT_EQ(firstLaunch(watch, 0, kStart + 120000, c.at) >= 0, c.launches) << c.name;
    }
}

TEST(IdleWatchTest, OneAxisMoveKeepsTheRecordedPosition) {
    IdleWatch watch(kStart);
    IdleObservation in;
    in.nowMs = kStart + 1000;
    in.cursor = CursorPos{10, 10};
    watch.tick(in);
    in.nowMs += 1000;
    in.cursor = CursorPos{20, 10};  // x only
    watch.tick(in);
    EXPECT_EQ(watch.state().lastCursor.x, 10);
    in.nowMs += 1000;
    in.cursor = CursorPos{30, 11};  // both differ from the recorded 10,10
    watch.tick(in);
    EXPECT_EQ(watch.state().idleSince, in.nowMs);
    EXPECT_EQ(watch.state().lastCursor.x, 30);
}

TEST(IdleWatchTest, HoldsAndSessionStates) {
    struct Case {
        const char* name;
        void (*set)(IdleObservation&, std::int64_t now);
        bool launches;
    };
    const std::vector<Case> cases{
        {"nothing", [](IdleObservation&, std::int64_t) {}, true},
        {"channel beat 9 s old", [](IdleObservation& in, std::int64_t now) { in.channelBeat = std::int32_t(now - 9000); }, false},
        {"channel beat 10 s old", [](IdleObservation& in, std::int64_t now) { in.channelBeat = std::int32_t(now - 10000); }, true},
        {"channel beat across the 32-bit wrap",
         [](IdleObservation& in, std::int64_t now) {
             in.nowMs = now + (std::int64_t(1) << 32);
             in.channelBeat = std::int32_t(std::uint32_t(now - 2000));
         },
         false},
        {"inhibited", [](IdleObservation& in, std::int64_t) { in.inhibited = true; }, false},
        {"full-screen program in front", [](IdleObservation& in, std::int64_t) { in.fullScreenInFront = true; }, false},
        {"session locked", [](IdleObservation& in, std::int64_t) { in.sessionLocked = true; }, false},
        {"show running", [](IdleObservation& in, std::int64_t) { in.saverRunning = true; }, false},
        {"launch under way", [](IdleObservation& in, std::int64_t) { in.launchUnderWay = true; }, false},
        {"session idle 70 s", [](IdleObservation& in, std::int64_t) { in.cursor.reset(); in.sessionIdleMs = 70000; }, true},
        {"session idle 3 s", [](IdleObservation& in, std::int64_t) { in.cursor.reset(); in.sessionIdleMs = 3000; }, false},
        // The session's idle time replaces the cursor: a cursor that seems to move is not counted.
        {"session idle with a moving cursor",
         [](IdleObservation& in, std::int64_t now) { in.cursor = CursorPos{int(now / 1000), int(now / 1000)}; in.sessionIdleMs = 90000; },
         true},
    };
    for (const Case& c : cases) {
        IdleWatch watch(kStart);
        bool launched = false;
        for (std::int64_t t = kStart + 1000; t <= kStart + 90000 && !launched; t += 1000) {
            IdleObservation in;
            in.nowMs = t;
            in.waitTimeIndex = 0;
            in.cursor = CursorPos{0, 0};
            c.set(in, t);
            launched = watch.tick(in).launch;
        }
        EXPECT_EQ(launched, c.launches) << c.name;
    }
}

TEST(IdleWatchTest, ChannelExitStopsTheMusicOnlyWhenAsked) {
    for (bool stopOnExit : {false, true}) {
        IdleWatch watch(kStart);
        IdleObservation in;
        in.nowMs = kStart + 1000;
        in.channelExited = true;
        in.stopMusicOnExit = stopOnExit;
        const IdleActions out = watch.tick(in);
        EXPECT_TRUE(out.clearChannelExit);
        EXPECT_EQ(out.stopMusic, stopOnExit);
    }
    // While the channel still beats, the tick ends before the exit status.
    IdleWatch watch(kStart);
    IdleObservation in;
    in.nowMs = kStart + 1000;
    in.channelBeat = std::int32_t(kStart);
    in.channelExited = true;
    EXPECT_FALSE(watch.tick(in).clearChannelExit);
}

TEST(IdleWatchTest, PlatformSaverIsSwitchedOffAfter26sThenEvery28s) {
    IdleWatch watch(kStart);
    std::vector<std::int64_t> at;
    for (std::int64_t t = kStart + 1000; t <= kStart + 100000; t += 1000) {
        IdleObservation in;
        in.nowMs = t;
        in.waitTimeIndex = 10;
        in.cursor = t >= kStart + 10000 ? CursorPos{3, 3} : CursorPos{0, 0};
        if (watch.tick(in).suppressPlatformSaver) at.push_back(t - kStart);
    }
    // The mouse moved at 10 s: idle from there, first switch-off 28 s after it, then every 28 s.
    EXPECT_EQ(at, (std::vector<std::int64_t>{38000, 66000, 94000}));
}

TEST(IdleWatchTest, RetryPutsTheIdleClockBack) {
    IdleWatch watch(kStart);
    IdleObservation in;
    in.nowMs = kStart + 61000;
    in.waitTimeIndex = 0;
    const IdleActions first = watch.tick(in);
    ASSERT_TRUE(first.launch);
    watch.retryLaunch(first);
    in.nowMs += 1000;
    EXPECT_TRUE(watch.tick(in).launch);
}

// A shorter minute (the process tests') plays the same story in proportion: the suppressions, the
// channel's hold and the launch all come at the real times scaled, ticks included.
TEST(IdleWatchTest, AShorterMinuteScalesEveryLengthAlike) {
    const IdleTimes real;
    EXPECT_EQ(real.minuteMs, 60000);
    EXPECT_EQ(real.waitMs(3), 300000);
    EXPECT_EQ(real.tickMs, 1000);
    EXPECT_EQ(IdleTimes::withMinute(0).waitMs(3), 300000) << "no minute given: the real one";
    EXPECT_EQ(IdleTimes::withMinute(60000).channelBeatHoldMs, kChannelBeatHoldMs);

    struct Events {
        std::vector<std::int64_t> suppressions;
        std::int64_t launch = -1;
    };
    // Real story: the channel beats until 20 s and its last beat stays in the configuration, so
    // the tick at 29 s is the last one it holds; W_TIME 0 launches at the first tick more than a
    // minute after that; the platform saver is switched off 26 s into the idle time, then 28 s later.
    const auto story = [](std::int64_t minuteMs) {
        const IdleTimes times = IdleTimes::withMinute(minuteMs);
        const auto at = [&](std::int64_t realMs) { return realMs * minuteMs / 60000; };
        IdleWatch watch(kStart, times);
        Events e;
        for (std::int64_t t = kStart + times.tickMs; t <= kStart + at(120000) && e.launch < 0; t += times.tickMs) {
            IdleObservation in;
            in.nowMs = t;
            in.waitTimeIndex = 0;
            in.cursor = CursorPos{0, 0};
            in.channelBeat = std::int32_t(std::min(t, kStart + at(20000)));
            const IdleActions out = watch.tick(in);
            if (out.suppressPlatformSaver) e.suppressions.push_back(t - kStart);
            if (out.launch) e.launch = t - kStart;
        }
        return e;
    };
    const Events full = story(60000);
    EXPECT_EQ(full.suppressions, (std::vector<std::int64_t>{55000, 83000}));
    EXPECT_EQ(full.launch, 90000);
    const Events tenth = story(6000);
    EXPECT_EQ(tenth.suppressions, (std::vector<std::int64_t>{5500, 8300}));
    EXPECT_EQ(tenth.launch, 9000);
}

}  // namespace
}  // namespace kalimo
