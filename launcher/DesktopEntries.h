#pragma once
// Installed programs as XDG desktop entries: the application folders in precedence order, the
// entries found there (the first file of a desktop ID wins; hidden ones are left out), and the
// entries of known programs.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kalimo::launcher {

struct DesktopEntry {
    std::string id;         // "kde4-foo.desktop" for applications/kde4/foo.desktop
    std::filesystem::path file;
    std::string name;       // Name[zh_CN] or Name[zh] where given, else Name
    std::string exec;
    std::string tryExec;
    std::string icon;
    std::string type;
    bool noDisplay = false;
    bool hidden = false;
    bool terminal = false;               // Terminal=true: runs in a terminal window
    std::vector<std::string> onlyShowIn;  // desktop names, as XDG_CURRENT_DESKTOP spells them
    std::vector<std::string> notShowIn;
};

// The [Desktop Entry] group of a file; nothing when it cannot be read or has no such group.
std::optional<DesktopEntry> readDesktopEntry(const std::filesystem::path& file);

// $XDG_DATA_HOME/applications (default ~/.local/share), then every $XDG_DATA_DIRS/applications
// (default /usr/local/share:/usr/share), most important first.
std::vector<std::filesystem::path> applicationFolders(const char* dataHome, const char* dataDirs, const char* home);

struct EntryScan {
    std::map<std::string, DesktopEntry> entries;  // shown entries by desktop ID
    bool cancelled = false;
};
// Walks the folders (subfolders too, never through a link to a folder). An ID's first file wins
// even when it hides the program. `cancelled` is asked between files.
EntryScan scanDesktopEntries(const std::vector<std::filesystem::path>& folders,
                             const std::function<bool()>& cancelled = {});

// Whether an entry is meant for a session on one of `desktops` (XDG_CURRENT_DESKTOP, split at ':'):
// OnlyShowIn names one of them, NotShowIn names none. Without a known desktop only entries without
// OnlyShowIn are shown.
bool entryShownIn(const DesktopEntry& entry, const std::vector<std::string>& desktops);
std::vector<std::string> currentDesktops(const char* xdgCurrentDesktop);

// The terminal that runs a Terminal=true entry, as the arguments put before the entry's command:
// xdg-terminal-exec, else x-terminal-emulator, else the first known terminal found on PATH. Empty
// when there is none.
std::vector<std::string> terminalPrefix(std::string_view pathVariable);

// Whether an entry's program is there: TryExec (or else the Exec program) found on PATH.
bool entryInstalled(const DesktopEntry& entry, std::string_view pathVariable);

}  // namespace kalimo::launcher
