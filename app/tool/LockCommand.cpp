// kalimo-tool lock show|set|try: the settings window's "锁屏" group from scripts, through the same
// rules and the same lock chain.
#include "ToolCommand.h"
#include "ToolStatus.h"
#include "ToolApplication.h"

#include "core/ConfigStore.h"
#include "core/Settings.h"
#include "platform/session/DesktopIdleSource.h"
#include "saver/LockSettings.h"
#include "shell/SettingsDialogs.h"
#include "ui/ShellDialogs.h"

#include <QCoreApplication>

#include <cstdio>

namespace kalimo::tool {
namespace {

constexpr const char* kUsage = "usage: kalimo-tool lock show | lock set COMMAND | lock try [COMMAND]";

std::string configuredCommand(const AppContext& ctx) {
    return ConfigStore(ctx.configFile).readString(kConfigSection, kLockCommandKey, {}, kLockCommandCapacity);
}

void printState(platform::DesktopIdleSource& session, const std::string& command) {
    const LockChainFacts facts = detectLockChain(session, command);
    std::printf("LOCK_COMMAND: %s\nin use: %s\n%s\n", command.c_str(), lockLinkName(lockLinkInUse(facts)).c_str(),
                lockStatusText(facts).c_str());
}

int lockCommand(const std::vector<std::string>& args) {
    if (args.empty()) return wrongUse(kUsage);
    const std::string& verb = args[0];
    if (!((verb == "show" && args.size() == 1) || (verb == "set" && args.size() == 2) ||
          (verb == "try" && args.size() <= 2)))
        return wrongUse(kUsage);
    AppContext& ctx = prepareProgramContext();
    static int qtArgc = 1;
    static char qtName[] = "kalimo-tool";
    static char* qtArgv[] = {qtName, nullptr};
    QCoreApplication qt(qtArgc, qtArgv);
    const auto lockSession = platform::makeLockSession();
    platform::DesktopIdleSource& session = *lockSession;

    if (verb == "show") {
        printState(session, configuredCommand(ctx));
        return 0;
    }
    if (verb == "set") {
        Settings settings(ctx.configFile);
        const SettingsApplyResult r = applyLockCommand(settings, lockSetting(), args[1]);
        if (!r.ok) return fail(r.message);
        printState(session, configuredCommand(ctx));
        return 0;
    }
    // try: the command given, as the window tries the field, else the configured one.
    const std::string command = args.size() == 2 ? args[1] : configuredCommand(ctx);
    if (const std::string problem = lockSetting().problem(command); !problem.empty()) return fail(problem);
    const LockResult r = tryLock(session, command);
    if (!r.locked) return fail(lockTryText(r));
    std::printf("%s\nlocked with %s\n", lockTryText(r).c_str(), r.method.c_str());
    return 0;
}

}  // namespace

KALIMO_TOOL_COMMAND("lock",
                    "lock show | lock set COMMAND | lock try [COMMAND]  -- the lock step in use (the configured "
                    "LOCK_COMMAND, logind, xdg-screensaver, the desktop's screensaver service, or none); set checks "
                    "and stores LOCK_COMMAND (\"\" to let the program find one); try locks now through the "
                    "screensaver's chain",
                    lockCommand);

}  // namespace kalimo::tool
