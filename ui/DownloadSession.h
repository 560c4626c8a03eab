#pragma once
// The whole download manager of one process: five workers, each with its own transfer, the
// manager and its window. Used by the "-DLFile" role and by `kalimo-tool dialog downloads`.

#include "download/Transfer.h"
#include "ui/DownloadWindow.h"

#include <functional>
#include <memory>

namespace kalimo::ui {

struct DownloadSessionSetup {
    std::function<std::unique_ptr<Transfer>()> makeTransfer;  // one per worker, created on its thread
    std::function<void(const std::filesystem::path&)> openPath;
};

// Runs until the end check ends it (or the application quits); returns the exit status. The
// workers are never joined: they and their slots outlive the call.
int runDownloadSession(AppContext& ctx, const DownloadSessionSetup& setup, bool showAtOnce);

}  // namespace kalimo::ui
