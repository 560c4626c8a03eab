#pragma once
// The autostart entry: an XDG desktop entry in $XDG_CONFIG_HOME/autostart named after the
// executable's stem, whose Exec runs the program hidden (" ,-Hide"). It stands where the design
// keeps a value under the registry's Run key.

#include <filesystem>
#include <optional>
#include <string>

namespace kalimo {

// $XDG_CONFIG_HOME/autostart (when set and absolute), else $HOME/.config/autostart; empty when
// neither is known.
std::filesystem::path autostartFolder(const char* xdgConfigHome, const char* home);

// One argument of an Exec line, quoted as the Desktop Entry rules ask: in double quotes when it
// holds a reserved character, with '"', '`', '$' and '\' escaped inside; then '%' doubled and every
// backslash doubled again for the string value.
std::string quoteExecArgument(const std::string& argument);

class AutostartEntry {
public:
    // `kalimoHome`: carried into the entry so that the autostarted copy uses the same program
    // folder; empty when the program folder is the executable's own.
    AutostartEntry(std::filesystem::path folder, std::filesystem::path executable, std::string kalimoHome = {});

    const std::filesystem::path& file() const { return file_; }
    // "<stem>.desktop".
    static std::string fileName(const std::filesystem::path& executable);
    // The Exec value: the quoted executable (behind env KALIMO_HOME=… when carried) and ",-Hide".
    std::string execLine() const;
    // The whole entry as written.
    std::string text() const;

    // The entry is there and would start this program: not Hidden=true, and its Exec names the
    // executable's file name (letter case ignored).
    bool enabled() const;
    // The entry on disk is exactly ours.
    bool current() const;

    // Writes the entry (temporary file renamed into place) unless it is already current. On
    // failure returns the reason; the old entry is left as it was.
    std::optional<std::string> enable() const;
    // Removes the entry; a missing one is fine. On failure returns the reason.
    std::optional<std::string> disable() const;

private:
    std::filesystem::path folder_;
    std::filesystem::path executable_;
    std::string kalimoHome_;
    std::filesystem::path file_;
};

}  // namespace kalimo
