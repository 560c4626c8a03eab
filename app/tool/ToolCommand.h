#pragma once
// kalimo-tool: each command group registers itself with KALIMO_TOOL_COMMAND in its own file.

#include <string>
#include <vector>

namespace kalimo::tool {

// Arguments after the group name, e.g. for "kalimo-tool album info F" the group is "album"
// and args are {"info", "F"}. Returns the process exit status.
using CommandFn = int (*)(const std::vector<std::string>& args);

struct CommandRegistration {
    CommandRegistration(const char* group, const char* usage, CommandFn fn);
};

// Prints "kalimo-tool: <message>" on stderr and returns 1 (a failed operation; wrong use is 2).
int fail(const std::string& message);

// A whole decimal number in [lo, hi]; false (out untouched) for anything else.
bool parseInt(const std::string& text, long long lo, long long hi, long long& out);

}  // namespace kalimo::tool

#define KALIMO_TOOL_COMMAND_CAT2(a, b) a##b
#define KALIMO_TOOL_COMMAND_CAT(a, b) KALIMO_TOOL_COMMAND_CAT2(a, b)
#define KALIMO_TOOL_COMMAND(group, usage, fn) \
    static const ::kalimo::tool::CommandRegistration KALIMO_TOOL_COMMAND_CAT(kalimoToolCommand_, __LINE__){group, usage, fn}
