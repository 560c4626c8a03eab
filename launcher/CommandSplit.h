#pragma once
// Command lines to argument lists, never through a shell: blanks separate arguments, double and
// single quotes group them, a backslash takes the next character literally (inside double quotes
// only before '"', '`', '$' and '\\'). Nothing is expanded.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalimo::launcher {

// Nothing when a quote is not closed or the text ends in a lone backslash.
std::optional<std::vector<std::string>> splitCommandLine(std::string_view text);

// The Exec key of a desktop entry to an argument list, with its field codes expanded: %f %u the
// first of `files`, %F %U all of them (as arguments of their own), %i "--icon" and the icon, %c the
// name, %k the entry's file, %% a percent sign; deprecated codes are removed. Nothing when the
// value does not parse or leaves no program.
struct ExecContext {
    std::vector<std::string> files;
    std::string name;
    std::string icon;
    std::string entryFile;
};
std::optional<std::vector<std::string>> parseExec(std::string_view exec, const ExecContext& context);

// The value of a desktop-entry string as stored, with \s \n \t \r \\ unescaped.
std::string unescapeDesktopValue(std::string_view value);

}  // namespace kalimo::launcher
