#pragma once
// Entry points of the roles after the start-up: each shows its window and returns the exit
// status when the window closes.

#include "core/AppContext.h"
#include "core/Process.h"

#include <filesystem>
#include <string>

namespace kalimo {

class ShowWorkers;

// Main role, after its start-up sequence: the main window (hidden when ctx.hideState is 1), with
// the role's workers (started already).
int runMainWindow(AppContext& ctx, Process& process, ShowWorkers& workers);
// A second start of the main role: the running copy shows its window. Empty when it did (or has
// no socket yet, still starting), else why not: it is stopped, hangs, or is not ours.
std::string askRunningCopyToShow(const AppContext& ctx);
// MP3 check process: one check thread and the check window for `mp3Path`.
int runMusicCheckRole(AppContext& ctx, const std::string& mp3Path, int checkNumber);
// Download manager: five workers and the download task list.
int runDownloadRole(AppContext& ctx);
// Entertainment-channel window, given the mode text.
int runAppFlatRole(AppContext& ctx, const std::string& modeText);
// Web-info popup and application-manager popup, given their argument.
int runWebInfoRole(AppContext& ctx, const std::string& argument);
int runAppManageRole(AppContext& ctx, const std::string& argument);
// Lock guard of a show with password protection, given its marker file.
int runLockGuardRole(AppContext& ctx, const std::filesystem::path& marker);

}  // namespace kalimo
