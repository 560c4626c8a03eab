#include "shell/Autostart.h"

#include "core/FileIO.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <system_error>

#include <unistd.h>

namespace kalimo {

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t kMaxEntryBytes = 64 * 1024;

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::optional<std::string> readSmallFile(const fs::path& file) {
    const auto bytes = readWholeFile(file, kMaxEntryBytes);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// Keys of the [Desktop Entry] group only.
std::optional<std::string> entryValue(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    std::string line;
    bool inGroup = false;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inGroup) continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        if (trim(line.substr(0, eq)) == key) return trim(line.substr(eq + 1));
    }
    return std::nullopt;
}

}  // namespace

fs::path autostartFolder(const char* xdgConfigHome, const char* home) {
    if (xdgConfigHome && *xdgConfigHome && fs::path(xdgConfigHome).is_absolute())
        return fs::path(xdgConfigHome) / "autostart";
    if (home && *home) return fs::path(home) / ".config" / "autostart";
    return {};
}

std::string quoteExecArgument(const std::string& argument) {
    static const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    const bool quote = argument.empty() || argument.find_first_of(reserved) != std::string::npos;
    std::string quoted;
    if (quote) quoted += '"';
    for (char c : argument) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
        quoted += c;
    }
    if (quote) quoted += '"';
    // The Exec value is a string value: field codes and its own escapes come on top.
    std::string value;
    for (char c : quoted) {
        if (c == '%') value += "%%";
        else if (c == '\\') value += "\\\\";
        else if (c == '\n') value += "\\n";
        else if (c == '\t') value += "\\t";
        else value += c;
    }
    return value;
}

AutostartEntry::AutostartEntry(fs::path folder, fs::path executable, std::string kalimoHome)
    : folder_(std::move(folder)), executable_(std::move(executable)), kalimoHome_(std::move(kalimoHome)) {
    file_ = folder_ / fileName(executable_);
}

std::string AutostartEntry::fileName(const fs::path& executable) { return executable.stem().string() + ".desktop"; }

std::string AutostartEntry::execLine() const {
    std::string line;
    if (!kalimoHome_.empty()) line = "env " + quoteExecArgument("KALIMO_HOME=" + kalimoHome_) + " ";
    return line + quoteExecArgument(executable_.string()) + " ,-Hide";
}

std::string AutostartEntry::text() const {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Kalimo\n"
           "Comment=Kalimo photo-album screensaver, started hidden in the tray\n"
           "Exec=" + execLine() + "\n"
           "Icon=kalimo\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool AutostartEntry::enabled() const {
    const auto text = readSmallFile(file_);
    if (!text) return false;
    const auto hidden = entryValue(*text, "Hidden");
    if (hidden && lower(*hidden) == "true") return false;
    const auto exec = entryValue(*text, "Exec");
    return exec && lower(*exec).find(lower(executable_.filename().string())) != std::string::npos;
}

bool AutostartEntry::current() const {
    const auto text = readSmallFile(file_);
    return text && *text == this->text();
}

std::optional<std::string> AutostartEntry::enable() const {
    if (current()) return std::nullopt;
    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec) return "无法建立文件夹 " + folder_.string() + "：" + ec.message();
    std::string why;
    if (!writeFileAtomic(file_, text(), &why)) return "无法写入 " + file_.string() + "：" + why;
    return std::nullopt;
}

std::optional<std::string> AutostartEntry::disable() const {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file_, ec))) return std::nullopt;
    fs::remove(file_, ec);
    if (ec) return "无法删除 " + file_.string() + "：" + ec.message();
    return std::nullopt;
}

}  // namespace kalimo
