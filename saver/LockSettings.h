#pragma once
// The lock command as the user sees it: which step of the lock chain would lock now (found without
// locking), whether a LOCK_COMMAND text can be started at all, and the texts the settings window
// and `kalimo-tool lock` show for both.

#include "saver/IdleSource.h"
#include "saver/LockChain.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kalimo {

inline constexpr const char* kLockCommandKey = "LOCK_COMMAND";
// readString's capacity for the key: longer texts would be cut when read back.
inline constexpr std::size_t kLockCommandCapacity = 4096;

// The step of the chain that would lock now, in the chain's order.
enum class LockLink { Command, Logind, XdgScreensaver, ScreenSaverService, None };

// What the chain would meet, asked without locking.
struct LockChainFacts {
    std::string lockCommand;     // LOCK_COMMAND as it would be used (may be empty)
    std::string commandProblem;  // why that command cannot be started; empty when it can
    bool logind = false;         // loginctl found and logind knows this session
    bool xdgScreensaver = false; // xdg-screensaver found
    bool screenSaverService = false;  // another program offers org.freedesktop.ScreenSaver
};

// Tells whether a path is a file this process may run.
using ExecutableTest = std::function<bool(const std::filesystem::path&)>;
bool isExecutableFile(const std::filesystem::path& file);

// Where a program is found the way the lock steps start it (posix_spawnp): a name with a slash as
// it is, any other name in the folders of `pathVariable` (empty entries mean the current folder).
std::optional<std::filesystem::path> findProgram(const std::string& name, std::string_view pathVariable,
                                                 const ExecutableTest& isExecutable = isExecutableFile);

// Why `text`, taken as LOCK_COMMAND, cannot be started: a Chinese sentence for the user, or empty
// when it can (and for an empty text, which means "find one"). The command is never given to a
// shell, so shell operators standing alone are refused rather than passed to the program.
std::string lockCommandProblem(const std::string& text, std::string_view pathVariable,
                               const ExecutableTest& isExecutable = isExecutableFile);

// The facts for the chain with `lockCommand` as LOCK_COMMAND, asked of the session and of PATH.
LockChainFacts detectLockChain(IdleSource& session, const std::string& lockCommand, std::string_view pathVariable,
                               const ExecutableTest& isExecutable = isExecutableFile);
// The same with the process's own PATH.
LockChainFacts detectLockChain(IdleSource& session, const std::string& lockCommand);
std::string processPath();

LockLink lockLinkInUse(const LockChainFacts& facts);
// A short name for scripts: "command", "logind", "xdg-screensaver", "dbus", "none".
std::string lockLinkName(LockLink link);
// What the settings window's "锁屏" group says about the chain: the step in use, and why the
// configured command is passed over when it is.
std::string lockStatusText(const LockChainFacts& facts);

// What "试一试" reports after the chain ran: the step that locked, or the failure and the steps tried.
std::string lockTryText(const LockResult& result);

// Runs the chain now with `lockCommand` as LOCK_COMMAND, exactly as the screensaver does.
LockResult tryLock(IdleSource& session, const std::string& lockCommand);

}  // namespace kalimo
