#pragma once
// What the idle watch and the launch ask of the desktop session: the cursor, the session's own
// idle time and lock state, other programs' inhibitors, the platform's own saver, and the ways to
// lock. The real one (X11 and D-Bus) is created in app/; FakeIdleSource serves the tests.

#include "saver/IdleWatch.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace kalimo {

// A program run to lock the session: started (found and run), finished within the wait with this
// status, or still running when the wait was over (a locker that stays up while locked).
struct RunOutcome {
    bool started = false;
    bool finished = false;
    int exitStatus = -1;
};

class IdleSource {
public:
    virtual ~IdleSource() = default;
    // The pointer position; nothing where the session does not tell (Wayland).
    virtual std::optional<CursorPos> cursor() = 0;
    // Milliseconds since the last input as the session counts it (Mutter IdleMonitor, KDE's
    // GetSessionIdleTime); nothing where no such service answers.
    virtual std::optional<std::int64_t> sessionIdleMs() = 0;
    // The session is locked (logind LockedHint, else the screensaver service's GetActive); nothing
    // when unknown.
    virtual std::optional<bool> sessionLocked() = 0;
    // Another program holds an idle inhibit (screensaver service inhibitors, GNOME, logind).
    virtual bool inhibited() = 0;
    // Activity reported by others since the last call (SimulateUserActivity on our service).
    virtual bool takeReportedActivity() { return false; }
    // Another program's window has the focus and covers its whole monitor; false where the session
    // cannot tell.
    virtual bool fullScreenInFront() { return false; }
    // The platform's own saver: switch it off (never in the desktop's stored settings), reset its
    // count during a show, and hold an inhibit while a show runs.
    virtual void suppressPlatformSaver() = 0;
    virtual void resetPlatformSaver() = 0;
    virtual void beginShowInhibit() = 0;
    virtual void endShowInhibit() = 0;

    // Lock steps. Runs a program with an argument list (never a shell), waiting up to waitMs.
    virtual RunOutcome runProgram(const std::string& program, const std::vector<std::string>& args, int waitMs) = 0;
    // org.freedesktop.ScreenSaver.Lock on another program's service; false when none answered.
    virtual bool lockOverDBus() = 0;
    // logind's LockedHint of this session; nothing where logind does not say.
    virtual std::optional<bool> lockedHint() = 0;
    // Asked without locking, to show which step would lock: logind knows this session; another
    // program (not this one) offers org.freedesktop.ScreenSaver.
    virtual bool logindSessionFound() = 0;
    virtual bool screenSaverServiceFound() = 0;
};

// For tests: answers what it is told and records what it was asked.
class FakeIdleSource : public IdleSource {
public:
    std::optional<CursorPos> cursorPos = CursorPos{0, 0};
    std::optional<std::int64_t> idleMs;
    std::optional<bool> locked;
    bool inhibit = false;
    bool fullScreen = false;
    bool reported = false;
    int suppressions = 0;
    int resets = 0;
    int inhibitDepth = 0;
    // Lock steps: programs by name answer with the outcome given here (missing ones do not start).
    struct Ran {
        std::string program;
        std::vector<std::string> args;
    };
    std::vector<Ran> ran;
    std::vector<std::pair<std::string, RunOutcome>> programs;
    bool dbusLockAnswers = false;
    int dbusLocks = 0;
    std::optional<bool> hint;
    // When a step succeeds the hint becomes this (a real locker sets LockedHint).
    std::optional<bool> hintAfterLock;

    std::optional<CursorPos> cursor() override { return cursorPos; }
    std::optional<std::int64_t> sessionIdleMs() override { return idleMs; }
    std::optional<bool> sessionLocked() override { return locked; }
    bool inhibited() override { return inhibit; }
    bool fullScreenInFront() override { return fullScreen; }
    bool takeReportedActivity() override { return std::exchange(reported, false); }
    void suppressPlatformSaver() override { ++suppressions; }
    void resetPlatformSaver() override { ++resets; }
    void beginShowInhibit() override { ++inhibitDepth; }
    void endShowInhibit() override { --inhibitDepth; }
    RunOutcome runProgram(const std::string& program, const std::vector<std::string>& args, int) override {
        ran.push_back({program, args});
        for (const auto& [name, outcome] : programs)
            if (name == program) {
                if (outcome.started && (!outcome.finished || outcome.exitStatus == 0) && hintAfterLock) hint = hintAfterLock;
                return outcome;
            }
        return {};
    }
    bool lockOverDBus() override {
        ++dbusLocks;
        if (dbusLockAnswers && hintAfterLock) hint = hintAfterLock;
        return dbusLockAnswers;
    }
    std::optional<bool> lockedHint() override { return hint; }
    bool logindSession = false;
    bool logindSessionFound() override { return logindSession; }
    bool screenSaverServiceFound() override { return dbusLockAnswers; }
};

}  // namespace kalimo
