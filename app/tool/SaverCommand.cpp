// kalimo-tool saver show|launch|preview|state|exit: talks to the running main program through its
// control socket (the program folder of KALIMO_HOME, or of this tool).
#include "ToolArgs.h"
#include "ToolCommand.h"

#include "core/AppContext.h"
#include "platform/ControlClient.h"
#include "platform/ExecutablePath.h"
#include "platform/RuntimeFolder.h"
#include "shell/ControlProtocol.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace kalimo::tool {
namespace {

constexpr const char* kUsage = "saver show|launch|preview|state|exit  (asks the running main program)";

int saverCommand(const std::vector<std::string>& args) {
    ToolArgs a(args, kUsage);
    if (!a.wordCount(1, 1)) return a.fail();
    if (!parseControlWord(a.word(0))) return a.fail("unknown saver request '" + a.word(0) + "'");
    const auto programDir = programDirectoryFor(platform::executablePath(), std::getenv("KALIMO_HOME"));
    const auto socket = controlSocketPath(programDir, platform::runtimeFolder().c_str(), ::getuid());
    const auto answer = platform::sendControlRequest(socket, args[0]);
    if (!answer.connected) {
        if (answer.untrusted) std::fprintf(stderr, "kalimo-tool: %s\n", answer.error.c_str());
        else std::fprintf(stderr, "kalimo-tool: Kalimo is not running (%s)\n", answer.error.c_str());
        return 1;
    }
    if (answer.text.rfind("error", 0) == 0 || answer.text.empty()) {
        std::fprintf(stderr, "kalimo-tool: %s\n", answer.text.empty() ? answer.error.c_str() : answer.text.c_str());
        return 1;
    }
    if (args[0] == "state") std::fputs(answer.text.c_str(), stdout);
    return 0;
}

}  // namespace

KALIMO_TOOL_COMMAND("saver", kUsage, saverCommand);

}  // namespace kalimo::tool
