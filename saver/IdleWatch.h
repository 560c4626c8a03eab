#pragma once
// The idle clock of the main role: one tick a second decides from what the session shows (cursor,
// the channel window's heartbeat, other programs' inhibitors, the session's own idle time) whether
// the user is away long enough for a screensaver. Pure: time and every observation come in, the
// actions to take go out, so that the rules are tested as tables.

#include <algorithm>
#include <cstdint>
#include <optional>

namespace kalimo {

// Minutes to wait for each entry of the page's list "等待:" (W_TIME); any other value waits 5.
int waitMinutesFor(int waitTimeIndex);
inline std::int64_t waitMsFor(int waitTimeIndex) { return std::int64_t(waitMinutesFor(waitTimeIndex)) * 60000; }

// The channel window writes its millisecond tick every 2000 ms; a beat younger than this holds
// the idle clock.
inline constexpr std::int64_t kChannelBeatHoldMs = 10000;
// The platform's own saver is switched off once the user is this long idle, and again at most
// every kSuppressEveryMs.
inline constexpr std::int64_t kSuppressAfterIdleMs = 26000;
inline constexpr std::int64_t kSuppressEveryMs = 28000;
// The runtime looks at the session this often.
inline constexpr std::int64_t kIdleTickMs = 1000;

// The lengths the idle watch counts in. The defaults are the real ones; a shorter minute (process
// tests, which cannot wait through real minutes) shortens every hold and the tick in proportion,
// so that the rules play out in the same order.
struct IdleTimes {
    std::int64_t minuteMs = 60000;
    std::int64_t channelBeatHoldMs = kChannelBeatHoldMs;
    std::int64_t suppressAfterIdleMs = kSuppressAfterIdleMs;
    std::int64_t suppressEveryMs = kSuppressEveryMs;
    std::int64_t tickMs = kIdleTickMs;

    // Every length scaled by minuteMs / 60000 (at least 1 ms each); non-positive gives the real ones.
    static IdleTimes withMinute(std::int64_t minuteMs);
    std::int64_t waitMs(int waitTimeIndex) const { return std::int64_t(waitMinutesFor(waitTimeIndex)) * minuteMs; }
};

struct CursorPos {
    int x = 0;
    int y = 0;
};

struct IdleState {
    std::int64_t idleSince = 0;        // last activity
    CursorPos lastCursor;              // at the last counted mouse activity
    std::int64_t lastSuppression = 0;  // last time the platform saver was switched off
    // The user's own last input, for others who ask how long the session has been idle: any
    // cursor move, the session's idle time, reported activity. Unlike idleSince it is not held by
    // inhibitors, the channel or a launch.
    std::int64_t lastInput = 0;
    std::optional<CursorPos> seenCursor;  // at the last tick
};

// What one tick sees. Absent values mean "this session cannot tell".
struct IdleObservation {
    std::int64_t nowMs = 0;
    // AppFlatRunFlag: the channel window's last beat, in the 32-bit millisecond tick of the same
    // steady clock (nowMs truncated); nothing when the key is missing.
    std::optional<std::int32_t> channelBeat;
    bool channelExited = false;        // AppFlatExitStatus is 9
    std::optional<CursorPos> cursor;   // nothing where the cursor tells nothing (Wayland)
    // Milliseconds since the session last saw input, where the session says (Wayland); it then
    // replaces the cursor rule.
    std::optional<std::int64_t> sessionIdleMs;
    bool sessionLocked = false;        // the workstation is locked (unknown counts as not)
    bool inhibited = false;            // another program holds an idle inhibit
    // The window in front covers its whole monitor and the user asked for quiet then (games and
    // video players that send no inhibit).
    bool fullScreenInFront = false;
    bool saverRunning = false;         // a show is on
    bool launchUnderWay = false;       // a launch was decided and has not finished yet
    int waitTimeIndex = 3;             // W_TIME
    bool stopMusicOnExit = false;      // EXIT_MUSIC_CLOSE
};

struct IdleActions {
    bool stopMusic = false;            // the channel closed and the music is to stop with it
    bool clearChannelExit = false;     // delete AppFlatExitStatus
    bool suppressPlatformSaver = false;
    bool resetPlatformSaver = false;   // a show is on: keep the platform's saver from counting
    bool launch = false;               // the wait time is over: start the launch
    std::int64_t idleSinceBeforeLaunch = 0;  // to put back when the launch is to be retried
};

class IdleWatch {
public:
    explicit IdleWatch(std::int64_t startMs, IdleTimes times = {});
    IdleActions tick(const IdleObservation& in);
    // Activity from outside the tick (the desktop changed, a launch ended).
    void activity(std::int64_t nowMs);
    // The user's own input from outside the tick (SimulateUserActivity, tray "锁机"): activity too.
    void input(std::int64_t nowMs);
    // A launch that could not run yet (the Flash player has not answered): the next tick tries again.
    void retryLaunch(const IdleActions& launched) { state_.idleSince = launched.idleSinceBeforeLaunch; }
    // How long the user has given no input (org.freedesktop.ScreenSaver GetSessionIdleTime).
    std::int64_t sessionIdleMs(std::int64_t nowMs) const { return std::max<std::int64_t>(0, nowMs - state_.lastInput); }
    const IdleState& state() const { return state_; }
    IdleState& state() { return state_; }
    // Time of the first tick that would launch when nothing happens meanwhile.
    std::int64_t nextLaunchMs(int waitTimeIndex) const { return state_.idleSince + times_.waitMs(waitTimeIndex) + 1; }
    const IdleTimes& times() const { return times_; }

private:
    IdleTimes times_;
    IdleState state_;
};

}  // namespace kalimo
