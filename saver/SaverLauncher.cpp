#include "saver/SaverLauncher.h"

#include "core/Settings.h"

namespace kalimo {

namespace {

// Clears a flag however the scope is left.
struct FlagScope {
    std::atomic<bool>& flag;
    explicit FlagScope(std::atomic<bool>& f) : flag(f) { flag = true; }
    ~FlagScope() { flag = false; }
};

}  // namespace

bool SaverLauncher::lockNow() {
    if (host_.lock()) return true;
    host_.lockFailed();
    return false;
}

LaunchOutcome SaverLauncher::launch() {
    LaunchOutcome out;
    if (busy()) {
        out.decision.action = LaunchAction::Ignore;
        out.decision.reason = "a show is on";
        return out;
    }
    FlagScope launching(launching_);

    LaunchInput in;
    in.sessionLocked = host_.sessionLocked();
    if (!in.sessionLocked) host_.saveSettings();
    in.saverType = host_.saverType();
    in.flash = in.saverType == kSaverFlash ? host_.flashState() : FlashState::Unknown;
    if (!in.sessionLocked && in.saverType != kSaverChannel) in.files = host_.fileList();
    in.albumDir = host_.albumDir();
    in.flashDir = host_.flashDir();
    in.fileExists = [this](const std::filesystem::path& f) { return host_.fileExists(f); };
    in.random = host_.randomNumber();
    out.decision = decideLaunch(in);
    const bool password = host_.lockOnResume();

    switch (out.decision.action) {
        case LaunchAction::Ignore:
        case LaunchAction::RestartIdle:
        case LaunchAction::Retry:
            return out;
        case LaunchAction::Channel:
            host_.startShowMusic();
            out.channel = host_.startChannel();
            return out;
        case LaunchAction::NothingToShow:
            if (password) {
                out.lockTried = true;
                out.locked = lockNow();
            }
            return out;
        case LaunchAction::Album:
        case LaunchAction::Flash:
            break;
    }

    // A crash of the show must not leave the desktop open: the guard locks if this process dies.
    std::unique_ptr<ArmedLockGuard> guard = password ? host_.armLockGuard() : nullptr;
    {
        FlagScope running(running_);
        out.shown = true;
        host_.runShow(out.decision.action, out.decision.file, [&] {
            // The lock comes first, before the engine is taken down and the music stopped.
            if (password && !out.lockTried) {
                out.lockTried = true;
                out.locked = lockNow();
            }
        });
    }
    if (password && !out.lockTried) {
        out.lockTried = true;
        out.locked = lockNow();
    }
    if (guard) guard->disarm();
    return out;
}

}  // namespace kalimo
