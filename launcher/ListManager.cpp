#include "launcher/ListManager.h"

#include "core/ConfigStore.h"
#include "launcher/CommandSplit.h"
#include "launcher/DesktopEntries.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace kalimo::launcher {

namespace fs = std::filesystem;

namespace {

// An executable file that is a program (ELF or a script with "#!"): on FAT drives every file has
// the executable bit, and a document there must be opened, not run.
bool looksLikeProgram(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || ::access(path.c_str(), X_OK) != 0) return false;
    char head[4] = {};
    const int fd = platform::openRegularFile(path);
    if (fd < 0) return false;
    const ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    if (got < 2) return false;
    return (head[0] == '#' && head[1] == '!') ||
           (got == 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F');
}

}  // namespace

ListManager::ListManager(int mode, const std::vector<std::string>& texts, std::vector<ShortcutRecord> system)
    : mode_(std::clamp(mode, 1, 3)), system_(std::move(system)) {
    for (const std::string& text : texts) {
        if (text.empty()) continue;
        const ShortcutRecord record = parseShortcut(text);
        rows_.push_back({true, record.name, record.command, text});
    }
    if (mode_ == 1)
        for (const ShortcutRecord& record : system_)
            if (std::none_of(rows_.begin(), rows_.end(), [&](const Row& r) { return r.name == record.name; }))
                rows_.push_back({false, record.name, record.command, {}});
}

std::string ListManager::caption() const {
    return mode_ == 1 ? "系统程序管理" : mode_ == 2 ? "程序快捷方式管理" : "程序管理";
}

void ListManager::setChecked(std::size_t row, bool checked) {
    if (row < rows_.size()) rows_[row].checked = checked;
}

std::size_t ListManager::moveTop(std::size_t row) {
    if (row >= rows_.size()) return row;
    std::rotate(rows_.begin(), rows_.begin() + std::ptrdiff_t(row), rows_.begin() + std::ptrdiff_t(row) + 1);
    return 0;
}

std::size_t ListManager::moveUp(std::size_t row) {
    if (row == 0 || row >= rows_.size()) return row;
    std::swap(rows_[row], rows_[row - 1]);
    return row - 1;
}

std::size_t ListManager::moveDown(std::size_t row) {
    if (row + 1 >= rows_.size()) return row;
    std::swap(rows_[row], rows_[row + 1]);
    return row + 1;
}

std::size_t ListManager::moveBottom(std::size_t row) {
    if (row >= rows_.size()) return row;
    std::rotate(rows_.begin() + std::ptrdiff_t(row), rows_.begin() + std::ptrdiff_t(row) + 1, rows_.end());
    return rows_.size() - 1;
}

void ListManager::add(const std::string& name, const std::string& path) { rows_.push_back({true, name, path, {}}); }

void ListManager::addSearchResults(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
        const ShortcutRecord record = parseShortcut(text);
        const bool listed = std::any_of(rows_.begin(), rows_.end(), [&](const Row& r) {
            return r.name == record.name && r.path == record.command;
        });
        if (!listed) rows_.push_back({true, record.name, record.command, text});
    }
}

void ListManager::addSearchCandidates(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) {
        const ShortcutRecord record = parseShortcut(text);
        const bool listed =
            std::any_of(rows_.begin(), rows_.end(), [&](const Row& r) { return r.path == record.command; });
        if (!listed) rows_.push_back({false, record.name, record.command, text});
    }
}

std::vector<std::string> ListManager::confirmedTexts() const {
    std::vector<std::string> texts;
    for (const Row& row : rows_) {
        if (!row.checked) continue;
        if (mode_ == 1) {
            auto it = std::find_if(system_.begin(), system_.end(), [&](const ShortcutRecord& r) { return r.name == row.name; });
            // A row of an older table that this machine has no program for keeps its record.
            if (it != system_.end()) texts.push_back(formatShortcut(*it));
            else if (!row.stored.empty()) texts.push_back(row.stored);
        } else {
            texts.push_back(formatUserShortcut(row.name, row.path));
        }
    }
    return texts;
}

bool ListManager::confirm(ConfigStore& config) const { return writeSection(config, section(), confirmedTexts()); }

std::optional<AddCheck> checkAddShortcut(AddKind kind, const std::string& name, const std::string& path) {
    if (name.empty()) return AddCheck{"请输入程序名！", "name"};
    std::error_code ec;
    const bool bad = path.empty() || path.find('*') != std::string::npos ||  // '*' would read back as ','
                     (kind == AddKind::ProgramOrDocument && !fs::exists(path, ec)) ||
                     (kind == AddKind::Folder && !fs::is_directory(path, ec));
    if (bad) return AddCheck{"请选择正确的程序路径！", "path"};
    return std::nullopt;
}

std::string proposedName(const std::string& path) {
    if (fs::path(path).extension() == ".desktop")
        if (auto entry = readDesktopEntry(path); entry && !entry->name.empty()) return entry->name;
    return fs::path(path).stem().string();
}

std::string addFileFilter(int mode) {
    // "*" and not "*.*": most files on Linux, programs above all, have no dot in their name.
    if (mode == 3) return "Word 文档(*.doc)|*.doc|Excel 文档(*.xls)|*.xls|Txt 文档(*.txt)|*.txt|所有文件(*)|*|";
    return "程序(可执行文件, *.desktop)|*|所有文件(*)|*|";
}

bool browseShowsAsProgram(const fs::path& file, bool isDirectory, bool isExecutable) {
    return isDirectory || file.extension() == ".desktop" || isExecutable;
}

bool launchShortcut(const ShortcutRecord& record, Process& process, std::string_view pathVariable) {
    const char* envPath = std::getenv("PATH");
    if (pathVariable.empty()) pathVariable = envPath ? envPath : "/usr/local/bin:/usr/bin:/bin";
    if (record.command.empty()) return false;
    if (record.mode == 1) {
        auto args = splitCommandLine(record.command);
        if (!args || args->empty()) return false;
        const std::string program = args->front();
        args->erase(args->begin());
        return process.startProgram(program, *args).has_value();
    }
    const fs::path path(record.command);
    std::error_code ec;
    if (path.extension() == ".desktop" && fs::is_regular_file(path, ec)) {
        auto entry = readDesktopEntry(path);
        if (!entry) return false;
        auto args = parseExec(entry->exec, {{}, entry->name, entry->icon, path.string()});
        if (!args) return false;
        if (entry->terminal) {
            // The terminal takes the program and its arguments as arguments of its own.
            std::vector<std::string> prefix = terminalPrefix(pathVariable);
            if (prefix.empty()) return false;
            args->insert(args->begin(), prefix.begin(), prefix.end());
        }
        const std::string program = args->front();
        args->erase(args->begin());
        return process.startProgram(program, *args).has_value();
    }
    if (looksLikeProgram(path))
        return process.startProgram(path.string(), {}).has_value();
    // A record whose program is gone does nothing until the next search drops it.
    if (!fs::exists(path, ec)) return false;
    return process.openUrl(path.string());
}

}  // namespace kalimo::launcher
