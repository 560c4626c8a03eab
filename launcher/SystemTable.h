#pragma once
// The built-in table of system programs and the table of known installed programs, kept as data.

#include "launcher/ShortcutRecord.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kalimo::launcher {

struct SystemRow {
    const char* name;
    // Command lines to try in order; the first whose program is found on PATH is stored.
    std::initializer_list<const char*> candidates;
    const char* iconName;  // freedesktop icon name, drawn into the icon sheet at run time
};
std::span<const SystemRow> systemTable();

// The sheet position of row `index` (icons of 32 × 32, twenty to a row).
inline int sheetX(std::size_t index) { return int(index % 20) * 32; }
inline int sheetY(std::size_t index) { return int(index / 20) * 32; }

// Whether a program name (or path) names an executable: looked up on PATH like a shell would.
using ProgramFinder = std::function<bool(const std::string& program)>;
ProgramFinder pathFinder(std::string pathVariable);
// An executable file for `program` on the PATH text, or nothing.
std::optional<std::string> findOnPath(const std::string& program, std::string_view pathVariable);

// The system rows available on this machine, as complete records in table order.
std::vector<ShortcutRecord> availableSystemRecords(const ProgramFinder& found);

// A known program: the desktop entry ID (file name as the XDG rules make it) and the name shown.
struct KnownProgram {
    const char* desktopId;
    const char* name;
};
std::span<const KnownProgram> knownPrograms();

}  // namespace kalimo::launcher
