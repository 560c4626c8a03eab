// kalimo-tool dialog NAME [ARGS]: one real window alone, with the program's context.
#include "ToolApplication.h"
#include "ToolArgs.h"
#include "ToolCommand.h"
#include "ToolDialog.h"

#include <cstdio>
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

constexpr const char* kUsage = "dialog NAME [ARGS]  (opens one window alone; 'dialog --help' lists them)";

int dialogCommand(const std::vector<std::string>& args) {
    if (args.empty() || args[0] == "--help") {
        std::fprintf(args.empty() ? stderr : stdout, "usage: kalimo-tool dialog NAME [ARGS]\n");
        for (const auto& [name, entry] : dialogs()) std::fprintf(args.empty() ? stderr : stdout, "  %s\n", entry.usage);
        return args.empty() ? 2 : 0;
    }
    auto it = dialogs().find(args[0]);
    if (it == dialogs().end()) return usageError("unknown dialog '" + args[0] + "'", kUsage);

    prepareProgramContext();
    // Windows with a web view load the web engine when they make their first view, as in the program.
    const auto qt = makeQtApplication(QtKind::Widgets);
    return it->second.fn(std::vector<std::string>(args.begin() + 1, args.end()));
}

}  // namespace

DialogRegistration::DialogRegistration(const char* name, const char* usage, DialogFn fn) {
    dialogs().emplace(name, DialogEntry{usage, fn});
}

KALIMO_TOOL_COMMAND("dialog", kUsage, dialogCommand);

}  // namespace kalimo::tool
