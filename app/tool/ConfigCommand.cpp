// kalimo-tool config: read and change one key of an INI file ("cfty.xl" and the others).
#include "ToolArgs.h"
#include "ToolCommand.h"
#include "ToolStatus.h"

#include "core/ConfigStore.h"
#include "core/FileIO.h"

#include <cstdio>

namespace kalimo::tool {
namespace {

constexpr const char* kUsage = "config get|set|delete FILE SECTION KEY [VALUE]  -- read or change one INI key";

// A section or key the file cannot hold is wrong use; a file that cannot be read or written is a
// failed operation.
int refused(const ConfigWrite& written) {
    return written.status == ConfigWrite::Status::BadName ? wrongUse(written.message) : fail(written.message);
}

int configCommand(const std::vector<std::string>& args) {
    if (args.size() < 4) return usageError("config: too few arguments", kUsage);
    const std::string& sub = args[0];
    ConfigStore store(args[1]);
    const std::string& section = args[2];
    const std::string& key = args[3];
    if (sub == "get" && args.size() == 4) {
        FileReadStatus status;
        auto value = store.load(&status).get(section, key);
        // A missing file is a missing key; a file that is there but cannot be read is an error.
        if (!status.ok() && status.problem != FileReadProblem::Missing) return fail(cannotRead(args[1], status));
        if (!value) return 1;
        std::printf("%s\n", value->c_str());
        return 0;
    }
    if (sub == "set" && args.size() == 5) {
        if (auto written = store.writeString(section, key, args[4]); !written) return refused(written);
        return 0;
    }
    if (sub == "delete" && args.size() == 4) {
        if (auto written = store.deleteKey(section, key); !written) return refused(written);
        return 0;
    }
    return usageError("config: get FILE SECTION KEY, set FILE SECTION KEY VALUE or delete FILE SECTION KEY", kUsage);
}

}  // namespace

KALIMO_TOOL_COMMAND("config", kUsage, configCommand);

}  // namespace kalimo::tool
