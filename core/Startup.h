#pragma once
// Start-up of every role up to the dispatch, and the main role's sequence up to its window.

#include "core/AppContext.h"
#include "core/ConfigStore.h"
#include "platform/RuntimeFolder.h"

#include <filesystem>
#include <functional>
#include <string>

namespace kalimo {

struct StartupInput {
    std::filesystem::path executable;  // full path of the running program
    const char* kalimoHome = nullptr;  // env KALIMO_HOME
    std::string commandLine;           // see commandLineFromArgs
    int screenWidth = 1024;
    int screenHeight = 768;
};

// Common start-up: fixed values, paths, data directories, main window size, role. Returns the
// role the command line asks for (also kept in ctx.role). The web base is left to the content
// site setting (launcher/ContentSite.h), which reads the configuration made here.
const RoleRequest& commonStartup(AppContext& ctx, const StartupInput& in);

// Creates "Data" and its eight subdirectories, one level each; failures are ignored. The first
// time an installed copy runs in a user's data folder, the shared demo material is copied in.
void createDataDirectories(const AppContext& ctx);

// Copies the files under `shared`/Data into `programDir`/Data that are not there yet, once: a marker
// file remembers it, so a demo album the user deleted does not come back. Each file is written to
// a temporary name and renamed into place. Returns the number of files copied.
int seedFromSharedData(const std::filesystem::path& shared, const std::filesystem::path& programDir);

// Temporary files left in the program directory by an album show or an MP3 check: the check
// files, the album song, the extracted scene script and crop table.
void deleteShowFiles(const AppContext& ctx);
// Temporary Flash clips: files of the program directory whose name begins with "biTmp__" in any
// letter case. Only entries of the directory itself; a link is removed, never followed.
void deleteClipFiles(const std::filesystem::path& programDir);
// Both lists, as after each screensaver show.
inline void deleteTemporaryFiles(const AppContext& ctx) {
    deleteShowFiles(ctx);
    deleteClipFiles(ctx.programDir);
}

// Forgets the download queue of an earlier run: FLAG and every non-empty "DL_1" … "DL_20".
void clearDownloadQueue(ConfigStore& config);

// Why the settings file is there but cannot be read (a folder, FIFO or device, too large, no
// right), as the message that tells the user the program runs on default settings; empty when it
// reads or is missing (a first start).
std::string settingsFileProblem(const std::filesystem::path& configFile);

// What the main role needs from the subsystems above the core; each may be left empty.
struct MainRoleHooks {
    // Single-instance guard; platform::acquireInstance when empty.
    std::function<platform::InstanceGuard(const std::string& name, std::string* why)> acquireInstance;
    // Starts the music, load and task threads in that order, each only if the one before
    // started; on failure returns the message to show ("建立线程错误4！" …), else empty.
    std::function<std::string(AppContext&)> startThreads;
    // Builds the album checksum table.
    std::function<void(AppContext&)> buildChecksumTable;
};

enum class MainRoleStart {
    Ready,           // go on and create the main window
    AlreadyRunning,  // another main process holds the guard: end silently
    GuardFailed,     // no safe place for the guard: say `error` and end
    ThreadFailed,    // show `error` and end
};

struct MainRoleResult {
    MainRoleStart state = MainRoleStart::Ready;
    std::string error;
};

// The main role up to the point where the main window is created.
MainRoleResult startMainRole(AppContext& ctx, const MainRoleHooks& hooks);

}  // namespace kalimo
