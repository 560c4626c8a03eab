#pragma once
// Where a writer may put its result, and the clean-up of temporaries that killed writers left.
// Every writer renames a finished temporary over its target; a rename replaces whatever holds the
// name, a device node or a FIFO included, so the target is checked first.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kalimo::platform {

// The file a writer of `target` replaces: `target` itself when nothing is there or a regular file
// is; the file a link leads to (followed to its end) when that is a regular file, so the link
// stays and the file behind it changes. Anything else (a folder, device, FIFO, socket, or a link
// to one of those or to nothing) is refused: nothing, with the reason in *why.
std::optional<std::filesystem::path> outputTarget(const std::filesystem::path& target, std::string* why = nullptr);

// Removes the temporaries in `folder` named `prefix` + PID, optionally followed by "-" and 16
// hex digits, whose writer process has died (a writer killed mid-way). Only regular files;
// temporaries of live processes and of this one stay.
void removeDeadTemporaries(const std::filesystem::path& folder, std::string_view prefix);

}  // namespace kalimo::platform
