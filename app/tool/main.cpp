// kalimo-tool: headless work on albums, templates, settings and shows, for scripts and authors.
#include "ToolCommand.h"
#include "ToolStatus.h"

#include "core/FreedBlocks.h"
#include "platform/web/WebModule.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace kalimo::tool {
namespace {
struct Entry {
    const char* usage;
    CommandFn fn;
};
std::multimap<std::string, Entry>& registry() {
    static std::multimap<std::string, Entry> commands;
    return commands;
}
void printUsage(FILE* out) {
    std::fprintf(out, "usage: kalimo-tool COMMAND ...   (or --help, --version)\n");
    for (const auto& [group, entry] : registry()) std::fprintf(out, "  kalimo-tool %s\n", entry.usage);
}
}  // namespace

CommandRegistration::CommandRegistration(const char* group, const char* usage, CommandFn fn) {
    registry().emplace(group, Entry{usage, fn});
}

int fail(const std::string& message) {
    std::fprintf(stderr, "kalimo-tool: %s\n", message.c_str());
    return 1;
}

int wrongUse(const std::string& message) {
    std::fprintf(stderr, "kalimo-tool: %s\n", message.c_str());
    return 2;
}
}  // namespace kalimo::tool

int main(int argc, char** argv) {
    using namespace kalimo::tool;
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        printUsage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    if (!std::strcmp(argv[1], "--version")) {
        std::printf("kalimo-tool %s\n", KALIMO_VERSION);
        return 0;
    }
    auto it = registry().find(argv[1]);
    if (it == registry().end()) {
        std::fprintf(stderr, "kalimo-tool: unknown command '%s'\n", argv[1]);
        printUsage(stderr);
        return 2;
    }
    // Before any thread: the environment the web engine reads when it starts, and for the commands
    // that show, the one heap that keeps the picture decoders' freed blocks from staying behind.
    kalimo::web::prepareWebEngineEnvironment();
    if (!std::strcmp(argv[1], "play") || !std::strcmp(argv[1], "idle")) kalimo::shareOneHeap();
    std::vector<std::string> args(argv + 2, argv + argc);
    return it->second.fn(args);
}
