#include "launcher/DesktopEntries.h"

#include "core/FileIO.h"
#include "launcher/CommandSplit.h"
#include "launcher/SystemTable.h"

#include <algorithm>

namespace kalimo::launcher {

namespace fs = std::filesystem;

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// A list value: items ended by `separator` (the last one may lack it).
std::vector<std::string> splitList(std::string_view value, char separator = ';') {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start < value.size()) {
        std::size_t end = value.find(separator, start);
        if (end == std::string_view::npos) end = value.size();
        const std::string_view item = trim(value.substr(start, end - start));
        if (!item.empty()) items.emplace_back(item);
        start = end + 1;
    }
    return items;
}

}  // namespace

std::optional<DesktopEntry> readDesktopEntry(const fs::path& file) {
    auto bytes = readWholeFile(file, 1u << 20);
    if (!bytes) return std::nullopt;
    std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    DesktopEntry entry;
    entry.file = file;
    bool inGroup = false, seenGroup = false;
    std::string nameZhCn, nameZh;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            if (inGroup) break;  // only the first group matters
            inGroup = line == "[Desktop Entry]";
            seenGroup = seenGroup || inGroup;
            continue;
        }
        if (!inGroup) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = trim(line.substr(0, eq));
        const std::string value(trim(line.substr(eq + 1)));
        if (key == "Name") entry.name = unescapeDesktopValue(value);
        else if (key == "Name[zh_CN]") nameZhCn = unescapeDesktopValue(value);
        else if (key == "Name[zh]") nameZh = unescapeDesktopValue(value);
        else if (key == "Exec") entry.exec = value;  // unescaped by the Exec parser
        else if (key == "TryExec") entry.tryExec = unescapeDesktopValue(value);
        else if (key == "Icon") entry.icon = unescapeDesktopValue(value);
        else if (key == "Type") entry.type = value;
        else if (key == "NoDisplay") entry.noDisplay = value == "true";
        else if (key == "Hidden") entry.hidden = value == "true";
        else if (key == "Terminal") entry.terminal = value == "true";
        else if (key == "OnlyShowIn") entry.onlyShowIn = splitList(value);
        else if (key == "NotShowIn") entry.notShowIn = splitList(value);
    }
    if (!seenGroup) return std::nullopt;
    if (!nameZhCn.empty()) entry.name = nameZhCn;
    else if (!nameZh.empty()) entry.name = nameZh;
    return entry;
}

std::vector<fs::path> applicationFolders(const char* dataHome, const char* dataDirs, const char* home) {
    std::vector<fs::path> folders;
    if (dataHome && *dataHome && fs::path(dataHome).is_absolute()) folders.push_back(fs::path(dataHome) / "applications");
    else if (home && *home) folders.push_back(fs::path(home) / ".local/share/applications");
    std::string_view dirs = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t colon = dirs.find(':', start);
        if (colon == std::string_view::npos) colon = dirs.size();
        const fs::path dir(std::string(dirs.substr(start, colon - start)));
        if (dir.is_absolute()) {
            const fs::path apps = dir / "applications";
            if (std::find(folders.begin(), folders.end(), apps) == folders.end()) folders.push_back(apps);
        }
        start = colon + 1;
    }
    return folders;
}

EntryScan scanDesktopEntries(const std::vector<fs::path>& folders, const std::function<bool()>& cancelled) {
    EntryScan scan;
    std::map<std::string, bool> decided;  // ID -> already taken (shown or hidden) by a more important folder
    for (const fs::path& root : folders) {
        std::error_code ec;
        // skip_permission_denied keeps going past unreadable folders; links to folders are not
        // followed, so a link loop cannot keep the walk going for ever.
        fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            if (cancelled && cancelled()) {
                scan.cancelled = true;
                return scan;
            }
            std::error_code typeError;
            if (it.depth() > 8) {
                it.disable_recursion_pending();
                continue;
            }
            const fs::path& file = it->path();
            if (file.extension() != ".desktop" || !it->is_regular_file(typeError)) continue;
            std::string id = file.lexically_relative(root).generic_string();
            std::replace(id.begin(), id.end(), '/', '-');
            if (decided.count(id)) continue;
            auto entry = readDesktopEntry(file);
            decided[id] = true;
            if (!entry || entry->hidden || entry->noDisplay || (entry->type != "Application" && !entry->type.empty()))
                continue;
            entry->id = id;
            scan.entries.emplace(id, std::move(*entry));
        }
    }
    return scan;
}

std::vector<std::string> currentDesktops(const char* xdgCurrentDesktop) {
    return splitList(xdgCurrentDesktop ? std::string_view(xdgCurrentDesktop) : std::string_view(), ':');
}

bool entryShownIn(const DesktopEntry& entry, const std::vector<std::string>& desktops) {
    auto names = [&](const std::vector<std::string>& list) {
        return std::any_of(desktops.begin(), desktops.end(),
                           [&](const std::string& d) { return std::find(list.begin(), list.end(), d) != list.end(); });
    };
    if (!entry.onlyShowIn.empty() && !names(entry.onlyShowIn)) return false;
    return !names(entry.notShowIn);
}

std::vector<std::string> terminalPrefix(std::string_view pathVariable) {
    // Each terminal's way of taking a program and its arguments as separate arguments.
    static const std::pair<const char*, std::vector<std::string>> terminals[] = {
        {"xdg-terminal-exec", {}},
        {"x-terminal-emulator", {"-e"}},
        {"gnome-terminal", {"--"}},
        {"konsole", {"-e"}},
        {"xfce4-terminal", {"-x"}},
        {"mate-terminal", {"-x"}},
        {"lxterminal", {"-e"}},
        {"qterminal", {"-e"}},
        {"deepin-terminal", {"-e"}},
        {"xterm", {"-e"}},
    };
    for (const auto& [name, flags] : terminals) {
        if (auto program = findOnPath(name, pathVariable)) {
            std::vector<std::string> prefix{*program};
            prefix.insert(prefix.end(), flags.begin(), flags.end());
            return prefix;
        }
    }
    return {};
}

bool entryInstalled(const DesktopEntry& entry, std::string_view pathVariable) {
    if (!entry.tryExec.empty()) return findOnPath(entry.tryExec, pathVariable).has_value();
    auto args = parseExec(entry.exec, {});
    return args && findOnPath(args->front(), pathVariable).has_value();
}

}  // namespace kalimo::launcher
