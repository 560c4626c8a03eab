#include "download/QueueDownload.h"

#include "core/CommandLine.h"
#include "core/IniDocument.h"
#include "core/Settings.h"
#include "download/DownloadKinds.h"

namespace kalimo {

QueueResult queueDownload(ConfigStore& config, Process& process, const std::string& given) {
    // Checked as the download manager will read it, so that "queued" is never followed by a drop.
    if (downloadKindOf(given) == 0) return QueueResult::BadKind;
    const std::string argument = normalizedDownloadEntry(given);
    process.startSelf(" ,-DLFile");
    bool written = false;
    bool ok = config.update([&](IniDocument& doc) {
        for (int n = 1; n <= 20 && !written; ++n) {
            std::string key = "DL_" + std::to_string(n);
            if (doc.get(kDownloadSection, key).value_or("").empty()) {
                doc.set(kDownloadSection, key, argument);
                written = true;
            }
        }
        doc.set(kDownloadSection, "FLAG", "1");
    });
    if (!ok) return QueueResult::WriteFailed;
    return written ? QueueResult::Queued : QueueResult::QueueFull;
}

}  // namespace kalimo
