#include "saver/LockChain.h"

#include "core/ConfigStore.h"
#include "core/Settings.h"

#include "saver/SaverLaunch.h"

namespace kalimo {

namespace {

// After a step that claims success: true unless logind keeps saying "not locked".
bool confirmed(IdleSource& session, Clock& clock, int waitMs) {
    const std::int64_t until = clock.nowMs() + waitMs;
    for (;;) {
        const std::optional<bool> hint = session.lockedHint();
        if (!hint || *hint) return true;
        if (clock.nowMs() >= until) return false;
        clock.sleepMs(100);
    }
}

bool ranWell(const RunOutcome& run) { return run.started && (!run.finished || run.exitStatus == 0); }

}  // namespace

LockResult lockWorkstation(IdleSource& session, Clock& clock, const LockOptions& options) {
    LockResult result;
    auto step = [&](const std::string& name, bool claimed) {
        result.tried.push_back(name);
        if (claimed && confirmed(session, clock, options.hintWaitMs)) {
            result.locked = true;
            result.method = name;
        }
        return result.locked;
    };
    if (!options.lockCommand.empty()) {
        const std::vector<std::string> args = splitCommandArguments(options.lockCommand);
        if (!args.empty()) {
            const RunOutcome run = session.runProgram(args.front(), {args.begin() + 1, args.end()}, options.programWaitMs);
            if (step("LOCK_COMMAND", ranWell(run))) return result;
        } else {
            result.tried.push_back("LOCK_COMMAND");
        }
    }
    if (step("loginctl", ranWell(session.runProgram("loginctl", {"lock-session"}, options.programWaitMs)))) return result;
    if (step("xdg-screensaver", ranWell(session.runProgram("xdg-screensaver", {"lock"}, options.programWaitMs))))
        return result;
    step("org.freedesktop.ScreenSaver.Lock", session.lockOverDBus());
    return result;
}

LockResult lockWorkstation(IdleSource& session, const std::filesystem::path& configFile) {
    LockOptions lock;
    lock.lockCommand = ConfigStore(configFile).readString(kConfigSection, "LOCK_COMMAND", {}, 4096);
    return lockWorkstation(session, steadyClock(), lock);
}

}  // namespace kalimo
