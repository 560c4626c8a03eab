#pragma once
// Locking the workstation: the user's own LOCK_COMMAND first, then `loginctl lock-session`,
// `xdg-screensaver lock` and the screensaver service's Lock. A step that claims success is checked
// against logind's LockedHint where logind says anything (loginctl succeeds even when no locker
// listens); when no step locked, the caller says so instead of pretending.

#include "core/Clock.h"
#include "saver/IdleSource.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kalimo {

inline constexpr const char* kLockFailedMessage = "锁定工作站失败!";

struct LockResult {
    bool locked = false;
    std::string method;               // the step that locked: "LOCK_COMMAND", "loginctl", …
    std::vector<std::string> tried;   // every step tried, in order
};

struct LockOptions {
    std::string lockCommand;   // CONFIG LOCK_COMMAND, as stored
    int programWaitMs = 3000;  // how long a lock program may take to answer
    int hintWaitMs = 2000;     // how long LockedHint may take to turn true
};

LockResult lockWorkstation(IdleSource& session, Clock& clock, const LockOptions& options);
// The same with the LOCK_COMMAND of the configuration `configFile` and the steady clock.
LockResult lockWorkstation(IdleSource& session, const std::filesystem::path& configFile);

}  // namespace kalimo
