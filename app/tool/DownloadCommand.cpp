// kalimo-tool download: one transfer with the download worker's rules, or a queued download.
#include "ToolCommand.h"

#include "core/AppContext.h"
#include "core/ConfigStore.h"
#include "download/FileFetch.h"
#include "download/QueueDownload.h"
#include "platform/ExecutablePath.h"
#include "platform/http/CurlTransfer.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace kalimo::tool {
namespace {

// Starts the kalimo program beside kalimo-tool with a role argument.
// FIXME: replace with the shared process adapter once the program has one.
class SiblingProcess final : public Process {
public:
    explicit SiblingProcess(std::filesystem::path program) : program_(std::move(program)) {}
    std::optional<long> startSelf(const std::string& roleArgument) override {
        std::string program = program_.string();
        std::vector<char*> argv{program.data(), const_cast<char*>(roleArgument.c_str()), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return std::nullopt;
        return pid;
    }
    std::optional<long> startProgram(const std::string&, const std::vector<std::string>&) override { return std::nullopt; }
    bool openUrl(const std::string&) override { return false; }

private:
    std::filesystem::path program_;
};

int fetchCommand(const std::vector<std::string>& args) {
    if (args.size() != 3) return fail("usage: download fetch URL FILE");
    platform::CurlTransfer transfer;
    FetchProgress progress;
    FetchResult r = fetchFile(transfer, args[1], args[2], progress);
    switch (r.outcome) {
        case FetchOutcome::Done: std::printf("done %lld\n", static_cast<long long>(r.bytes)); return 0;
        case FetchOutcome::Skipped: std::printf("skipped %lld\n", static_cast<long long>(r.bytes)); return 0;
        default: std::printf("failed %s\n", r.reason.c_str()); return 1;
    }
}

int queueCommand(const std::vector<std::string>& args) {
    if (args.size() != 2) return fail("usage: download queue \"KIND,URL,NAME\"");
    AppContext& ctx = app();
    const auto self = platform::executablePath();
    setPaths(ctx, programDirectoryFor(self, std::getenv("KALIMO_HOME")));
    ConfigStore config(ctx.configFile);
    SiblingProcess process(self.parent_path() / "kalimo");
    switch (queueDownload(config, process, args[1])) {
        case QueueResult::Queued: std::printf("queued\n"); return 0;
        case QueueResult::BadKind: return fail("kind must be 1-6");
        case QueueResult::QueueFull: return fail("the queue is full (DL_1 ... DL_20)");
        case QueueResult::WriteFailed: return fail("cannot write " + ctx.configFile.string());
    }
    return 1;
}

int downloadCommand(const std::vector<std::string>& args) {
    if (!args.empty() && args[0] == "fetch") return fetchCommand(args);
    if (!args.empty() && args[0] == "queue") return queueCommand(args);
    return fail("usage: download fetch URL FILE | download queue \"KIND,URL,NAME\"");
}

}  // namespace

KALIMO_TOOL_COMMAND("download",
                    "download fetch URL FILE | queue \"KIND,URL,NAME\"  -- one transfer with the worker's rules; "
                    "queue a download for the download manager",
                    downloadCommand);

}  // namespace kalimo::tool
