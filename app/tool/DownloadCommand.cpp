// kalimo-tool download: one transfer with the download worker's rules, or a queued download.
#include "ToolApplication.h"
#include "ToolArgs.h"
#include "ToolCommand.h"

#include "core/ConfigStore.h"
#include "download/FileFetch.h"
#include "download/QueueDownload.h"
#include "platform/http/CurlTransfer.h"
#include "platform/SystemProcess.h"

#include <cstdio>

namespace kalimo::tool {
namespace {

constexpr const char* kUsage =
    "download fetch URL FILE  -- one transfer with the download worker's rules (prints done N, skipped N or "
    "failed REASON) | download queue \"KIND,URL,NAME\"  -- hand a download to the download manager, starting it";

int fetchCommand(ToolArgs& a) {
    if (!a.wordCount(3, 3)) return a.fail();
    platform::CurlTransfer transfer;
    FetchProgress progress;
    FetchResult r = fetchFile(transfer, a.word(1), a.word(2), progress);
    switch (r.outcome) {
        case FetchOutcome::Done: std::printf("done %lld\n", static_cast<long long>(r.bytes)); return 0;
        case FetchOutcome::Skipped: std::printf("skipped %lld\n", static_cast<long long>(r.bytes)); return 0;
        default: std::printf("failed %s\n", r.reason.c_str()); return 1;
    }
}

int queueCommand(ToolArgs& a) {
    if (!a.wordCount(2, 2)) return a.fail();
    AppContext& ctx = prepareProgramContext();
    ConfigStore config(ctx.configFile);
    // The download manager is the kalimo program beside this tool.
    platform::SystemProcess process(ctx.executablePath.parent_path() / "kalimo");
    switch (queueDownload(config, process, a.word(1))) {
        case QueueResult::Queued: std::printf("queued\n"); return 0;
        case QueueResult::BadKind: return a.fail("KIND must be 1-6");
        case QueueResult::QueueFull: return fail("the queue is full (DL_1 ... DL_20)");
        case QueueResult::WriteFailed: return fail("cannot write " + ctx.configFile.string());
    }
    return 1;
}

int downloadCommand(const std::vector<std::string>& args) {
    ToolArgs a(args, kUsage);
    if (!a) return a.fail();
    if (a.word(0) == "fetch") return fetchCommand(a);
    if (a.word(0) == "queue") return queueCommand(a);
    return a.fail("unknown subcommand '" + a.word(0) + "'");
}

}  // namespace

KALIMO_TOOL_COMMAND("download", kUsage, downloadCommand);

}  // namespace kalimo::tool
