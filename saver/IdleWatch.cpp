#include "saver/IdleWatch.h"

#include <algorithm>
#include <array>

namespace kalimo {

int waitMinutesFor(int waitTimeIndex) {
    static constexpr std::array<int, 11> kMinutes{1, 2, 3, 5, 10, 20, 30, 60, 120, 180, 360};
    if (waitTimeIndex < 0 || waitTimeIndex >= int(kMinutes.size())) return 5;
    return kMinutes[std::size_t(waitTimeIndex)];
}

IdleTimes IdleTimes::withMinute(std::int64_t minuteMs) {
    IdleTimes t;
    if (minuteMs <= 0) return t;
    const auto scaled = [minuteMs](std::int64_t realMs) { return std::max<std::int64_t>(1, realMs * minuteMs / 60000); };
    t.minuteMs = minuteMs;
    t.channelBeatHoldMs = scaled(kChannelBeatHoldMs);
    t.suppressAfterIdleMs = scaled(kSuppressAfterIdleMs);
    t.suppressEveryMs = scaled(kSuppressEveryMs);
    t.tickMs = scaled(kIdleTickMs);
    return t;
}

IdleWatch::IdleWatch(std::int64_t startMs, IdleTimes times) : times_(times) {
    state_.idleSince = startMs;
    state_.lastSuppression = startMs;
    state_.lastInput = startMs;
}

void IdleWatch::activity(std::int64_t nowMs) { state_.idleSince = std::max(state_.idleSince, nowMs); }

void IdleWatch::input(std::int64_t nowMs) {
    activity(nowMs);
    state_.lastInput = std::max(state_.lastInput, nowMs);
}

IdleActions IdleWatch::tick(const IdleObservation& in) {
    IdleActions out;
    const std::int64_t now = in.nowMs;

    // 1. The channel window beats every 2 s while it is open. The tick is a 32-bit count that wraps
    //    (about every 49 days), so the age is taken modulo 2^32.
    if (in.channelBeat) {
        const std::uint32_t age = std::uint32_t(now) - std::uint32_t(*in.channelBeat);
        if (age < times_.channelBeatHoldMs) {
            state_.idleSince = now;
            return out;
        }
    }

    // 2. The channel window has closed: its music goes with it when the user asked so.
    if (in.channelExited) {
        out.stopMusic = in.stopMusicOnExit;
        out.clearChannelExit = true;
    }

    // 3. Mouse activity counts only when both coordinates changed. Where the session keeps the idle
    //    time itself, that replaces the cursor.
    if (in.sessionIdleMs) {
        const std::int64_t lastInput = now - std::max<std::int64_t>(0, *in.sessionIdleMs);
        state_.lastInput = std::max(state_.lastInput, lastInput);
        if (lastInput > state_.idleSince) {
            state_.idleSince = lastInput;
            state_.lastSuppression = std::max(state_.lastSuppression, lastInput);
        }
    } else if (in.cursor) {
        // Any move is input, though only one on both axes counts for the screensaver.
        if (state_.seenCursor && (in.cursor->x != state_.seenCursor->x || in.cursor->y != state_.seenCursor->y))
            state_.lastInput = now;
        state_.seenCursor = *in.cursor;
    }
    if (!in.sessionIdleMs && in.cursor && in.cursor->x != state_.lastCursor.x && in.cursor->y != state_.lastCursor.y) {
        state_.lastCursor = *in.cursor;
        state_.lastSuppression = now;
        state_.idleSince = now;
    }

    // Another program's idle inhibit (a video, a presentation) holds the clock, and so does a
    // program in front that fills its monitor without asking.
    if (in.inhibited || in.fullScreenInFront) state_.idleSince = now;

    // 4. A locked workstation is the platform's business: the clock restarts.
    if (in.sessionLocked) {
        state_.idleSince = now;
    } else if (now - state_.idleSince >= times_.suppressAfterIdleMs && now - state_.lastSuppression >= times_.suppressEveryMs) {
        out.suppressPlatformSaver = true;
        state_.lastSuppression = now;
    }
    out.resetPlatformSaver = in.saverRunning;

    // 5. The wait is over: one launch per idle period, none while a show is on or being started.
    if (!in.saverRunning && !in.launchUnderWay && now - state_.idleSince > times_.waitMs(in.waitTimeIndex)) {
        out.launch = true;
        out.idleSinceBeforeLaunch = state_.idleSince;
        state_.idleSince = now;
    }
    return out;
}

}  // namespace kalimo
