#pragma once
// QueueDownload: how the main program hands a download to the download manager process.

#include "core/ConfigStore.h"
#include "core/Process.h"

#include <string>

namespace kalimo {

enum class QueueResult {
    Queued,
    BadKind,    // field 1 is not a kind 1–6: nothing done
    QueueFull,  // "DL_1" … "DL_20" all taken: the manager was started, the entry not written
    WriteFailed,
};

// `argument` is "KIND,URL,NAME" (a page element's `self` attribute). Starts the download manager
// (" ,-DLFile"; a second one ends at once), writes the argument into the first empty "DL_n" and
// FLAG = "1" in one locked change of the configuration.
QueueResult queueDownload(ConfigStore& config, Process& process, const std::string& argument);

}  // namespace kalimo
