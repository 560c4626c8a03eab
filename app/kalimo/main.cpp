// Kalimo: one executable, several roles chosen by the command line.
//
// argv becomes one command line as the roles expect it (see commandLineFromArgs): the launcher
// writes `kalimo " ,-MusicCheck,<mp3>,2"`, `kalimo " ,-DLFile"`, `kalimo " ,-WebInfo <arg>"`, the
// autostart entry `kalimo ,-Hide`; a person may also type `kalimo -Hide` or
// `kalimo -MusicCheck <mp3> 2`.
#include "MainApplication.h"
#include "Roles.h"

#include "core/AppContext.h"
#include "core/FreedBlocks.h"
#include "core/RoleDispatch.h"
#include "core/Settings.h"
#include "core/Startup.h"
#include "launcher/ContentSite.h"
#include "formats/Checksum.h"
#include "platform/ControlClient.h"
#include "platform/ExecutablePath.h"
#include "platform/LockGuard.h"
#include "platform/RuntimeFolder.h"
#include "platform/SystemProcess.h"
#include "platform/audio/SdlMpg123Audio.h"
#include "platform/session/DisplayCheck.h"
#include "platform/web/WebModule.h"
#include "saver/ShowWorkers.h"
#include "shell/ControlProtocol.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {
using namespace kalimo;

// Test hook: KALIMO_HOLD_MS keeps the main role alive that long before its window would open,
// so that a test can start a second copy against a running first one.
void holdForTests() {
    const char* hold = std::getenv("KALIMO_HOLD_MS");
    if (!hold || !*hold) return;
    long ms = std::strtol(hold, nullptr, 10);
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A second start of the main role: the running copy shows its window. Empty when it did (or has
// no socket yet, still starting), else why not: it is stopped, hangs, or is not ours.
std::string askRunningCopyToShow(const AppContext& ctx) {
    const auto socket = controlSocketPath(ctx.programDir, platform::runtimeFolder().c_str(), ::getuid());
    // A few seconds at most: a stopped or hanging first copy must not hold this start.
    const auto answer = platform::sendControlRequest(socket, "show", 3000);
    if (answer.text == "ok\n") return {};
    // No socket yet: the first copy is still starting (its window comes up by itself).
    if (!answer.connected && !answer.untrusted) return {};
    return answer.error.empty() ? "unexpected answer: " + answer.text : answer.error;
}

int runMainRole(AppContext& ctx, Process& process) {
    // The role's workers, stopped and joined when the role ends (Exit joins them before the
    // event loop ends; the application goes before them).
    ShowWorkers workers(ctx);
    MainRoleHooks hooks;
    hooks.startThreads = [&process, &workers](AppContext&) -> std::string {
        if (!workers.startMusicWorker(&platform::makeSystemAudio)) return "建立线程错误4！";
        if (!workers.startLoadThread()) return "建立线程错误1！";
        if (!workers.startTaskWorker(process, &platform::makeSystemAudio)) return "建立线程错误3！";
        return {};
    };
    hooks.buildChecksumTable = [](AppContext&) { initCheckTable(); };
    MainRoleResult start = startMainRole(ctx, hooks);
    switch (start.state) {
        case MainRoleStart::AlreadyRunning:
            if (const std::string problem = askRunningCopyToShow(ctx); !problem.empty()) {
                std::fprintf(stderr, "kalimo: Kalimo is already running but does not come up: %s\n", problem.c_str());
                return 1;
            }
            return 0;
        case MainRoleStart::GuardFailed:
            std::fprintf(stderr, "kalimo: cannot make sure that only one Kalimo runs: %s\n", start.error.c_str());
            return 1;
        case MainRoleStart::ThreadFailed:
            std::fprintf(stderr, "%s\n", start.error.c_str());
            return 1;
        case MainRoleStart::Ready: break;
    }
    if (const std::string problem = settingsFileProblem(ctx.configFile); !problem.empty())
        std::fprintf(stderr, "kalimo: %s\n", problem.c_str());
    // A channel killed without its close path leaves its heartbeat behind, and the idle watch
    // would wait for it for ever: forget it unless a channel is really running.
    if (!platform::instanceHeld(kAppFlatMutex)) Settings(ctx.configFile).clearAppFlatRunTick();
    holdForTests();
    int status = 0;
    {
        MainApplication application(ctx, process, workers);
        status = application.run();
    }
    ctx.quitFlag = 1;  // the workers see it at their next turn; `workers` waits for them as it goes
    return status;
}

// A second download manager, channel window or web-info popup ends at once, without a word; one
// that finds no safe place for its guard says so and ends.
bool firstInstance(const RoleRequest& role, int& status) {
    status = 0;
    if (role.mutexName.empty()) return true;
    std::string why;
    switch (platform::acquireInstance(role.mutexName, &why)) {
        case platform::InstanceGuard::Taken: return true;
        case platform::InstanceGuard::Held: return false;
        case platform::InstanceGuard::Unusable: break;
    }
    std::fprintf(stderr, "kalimo: cannot make sure that only one %s runs: %s\n", role.mutexName.c_str(), why.c_str());
    status = 1;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // What a user typing the command expects; anything else keeps the program's own grammar.
    if (argc == 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        std::printf("usage: kalimo [\" ,-Hide\"]\n"
                    "Starts Kalimo: the main window, the tray icon and the idle watch that shows the chosen\n"
                    "screensaver (\" ,-Hide\": the tray icon only). kalimo-tool works on albums and shows from\n"
                    "scripts; see kalimo(1) and kalimo-tool(1).\n");
        return 0;
    }
    if (argc == 2 && !std::strcmp(argv[1], "--version")) {
        std::printf("kalimo %s\n", KALIMO_VERSION);
        return 0;
    }
    // Before any thread: the environment the web engine reads when it starts.
    web::prepareWebEngineEnvironment();
    AppContext& ctx = app();
    // The lock guard is no role of the command grammar: it must never fall back to the main role.
    if (argc == 2) {
        if (const auto marker = platform::lockGuardMarkerFrom(argv[1])) {
            const std::filesystem::path exe = platform::executablePath();
            setPaths(ctx, programDirectoryFor(exe, std::getenv("KALIMO_HOME")));
            return runLockGuardRole(ctx, *marker);
        }
    }
    StartupInput in;
    in.executable = platform::executablePath();
    if (in.executable.empty() && argc > 0) {
        std::error_code ec;
        in.executable = std::filesystem::absolute(argv[0], ec);
    }
    in.kalimoHome = std::getenv("KALIMO_HOME");
    in.commandLine = commandLineFromArgs(in.executable.string(),
                                         std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    // No display is queried yet: a 1024 × 768 screen until the main window brings the real size.
    in.screenWidth = 1024;
    in.screenHeight = 768;

    // The main role shows the screensaver: one heap, set before any thread starts.
    if (dispatchRole(in.commandLine).role == Role::Main) shareOneHeap();

    // A role with windows needs a display: without one Qt would abort the process, after the start
    // had made the data folders and the settings file. Say so before anything is created.
    if (dispatchRole(in.commandLine).role != Role::MusicCheck) {
        if (const std::string problem = platform::displayProblem(); !problem.empty()) {
            std::fprintf(stderr, "kalimo: %s; start Kalimo in a desktop session\n", problem.c_str());
            return 1;
        }
    }

    // The adapters of the roles, created here and handed down.
    platform::SystemProcess process(in.executable);

    const RoleRequest& role = commonStartup(ctx, in);
    launcher::applyContentSite(ctx);
    if (role.role == Role::Main) {
        // The pages shown when there is no content site, from the albums and wallpapers there are now.
        std::string error;
        if (!launcher::writeOfflinePages(launcher::offlinePageInput(ctx), launcher::offlinePagesDir(ctx), &error))
            std::fprintf(stderr, "kalimo: offline pages: %s\n", error.c_str());
    }
    int status = 0;
    switch (role.role) {
        case Role::Main: return runMainRole(ctx, process);
        case Role::MusicCheck: return runMusicCheckRole(ctx, role.checkPath, role.checkNumber);
        case Role::AppManage: return runAppManageRole(ctx, role.argument);
        case Role::DownloadManager: return firstInstance(role, status) ? runDownloadRole(ctx) : status;
        case Role::AppFlat: return firstInstance(role, status) ? runAppFlatRole(ctx, role.argument) : status;
        case Role::WebInfo: return firstInstance(role, status) ? runWebInfoRole(ctx, role.argument) : status;
    }
    return 0;
}
