// kalimo-tool dialog NAME [ARGS]: one real window alone, with the program's context.
#include "ToolCommand.h"
#include "ToolDialog.h"

#include "core/AppContext.h"
#include "core/Startup.h"
#include "platform/ExecutablePath.h"
#include "platform/web/FlashView.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace kalimo::tool {
namespace {

struct DialogEntry {
    const char* usage;
    DialogFn fn;
};

std::map<std::string, DialogEntry>& dialogs() {
    static std::map<std::string, DialogEntry> table;
    return table;
}

int dialogCommand(const std::vector<std::string>& args) {
    if (args.empty() || args[0] == "--help") {
        std::fprintf(args.empty() ? stderr : stdout, "usage: kalimo-tool dialog NAME [ARGS]\n");
        for (const auto& [name, entry] : dialogs()) std::fprintf(args.empty() ? stderr : stdout, "  %s\n", entry.usage);
        return args.empty() ? 2 : 0;
    }
    auto it = dialogs().find(args[0]);
    if (it == dialogs().end()) return fail("unknown dialog '" + args[0] + "'");

    AppContext& ctx = app();
    const auto self = platform::executablePath();
    setPaths(ctx, programDirectoryFor(self, std::getenv("KALIMO_HOME")));
    ctx.executablePath = self;
    ctx.executableName = self.filename().string();
    createDataDirectories(ctx);

    web::prepareWebEngineBeforeApplication();
    static int qtArgc = 1;
    static char qtName[] = "kalimo-tool";
    static char* qtArgv[] = {qtName, nullptr};
    QApplication qt(qtArgc, qtArgv);
    return it->second.fn(std::vector<std::string>(args.begin() + 1, args.end()));
}

}  // namespace

DialogRegistration::DialogRegistration(const char* name, const char* usage, DialogFn fn) {
    dialogs().emplace(name, DialogEntry{usage, fn});
}

KALIMO_TOOL_COMMAND("dialog", "dialog NAME [ARGS]  (opens one window alone; 'dialog --help' lists them)", dialogCommand);

}  // namespace kalimo::tool
