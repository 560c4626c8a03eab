#pragma once
// The exit statuses of kalimo-tool: 0 success, 1 a failed operation (fail in ToolCommand.h), 2 wrong
// use: bad or missing arguments (usageError in ToolArgs.h when the command has a usage text).

#include <string>

namespace kalimo::tool {

// Prints "kalimo-tool: <message>" on stderr and returns 2.
int wrongUse(const std::string& message);

}  // namespace kalimo::tool
