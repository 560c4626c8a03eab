// The lock guard: a small process the main role starts before a show with password protection. It
// waits for the main process to finish the show; if that process died instead, it locks.
#include "Roles.h"

#include "core/ConfigStore.h"
#include "core/Settings.h"
#include "platform/LockGuard.h"
#include "platform/session/DesktopIdleSource.h"
#include "saver/LockChain.h"

#include <QCoreApplication>

#include <cstdio>

namespace kalimo {

int runLockGuardRole(AppContext& ctx, const std::filesystem::path& marker) {
    return platform::runLockGuard(marker, [&ctx] {
        static int qtArgc = 1;
        static char qtName[] = "kalimo";
        static char* qtArgv[] = {qtName, nullptr};
        QCoreApplication qt(qtArgc, qtArgv);
        const auto session = platform::makeLockSession();
        const LockResult r = lockWorkstation(*session, ctx.configFile);
        std::fprintf(stderr, "kalimo: the show ended without its process; %s\n",
                     r.locked ? ("locked with " + r.method).c_str() : kLockFailedMessage);
    });
}

}  // namespace kalimo
