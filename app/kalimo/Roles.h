#pragma once
// Entry points of the roles after the start-up: each shows its window and returns the exit
// status when the window closes.

#include "core/AppContext.h"
#include "core/Process.h"

#include <filesystem>
#include <string>

namespace kalimo {

// The main role, after its start-up sequence, is a MainApplication (MainApplication.h).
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
