#pragma once
// Rules of the list manager "程序管理" (three modes), the add dialog "添加程序快捷方式" and
// launching a shortcut.

#include "core/Process.h"
#include "launcher/ShortcutRecord.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

namespace kalimo::launcher {

class ListManager {
public:
    struct Row {
        bool checked = true;
        std::string name;
        std::string path;
        std::string stored;  // the section's text the row came from (empty for new rows)
    };
    // mode 1: system programs (`systemRecords` are the table rows available here), 2: user
    // programs, 3: drives, documents and folders.
    ListManager(int mode, const std::vector<std::string>& sectionTexts, std::vector<ShortcutRecord> systemRecords = {});

    int mode() const { return mode_; }
    const ShortcutSection& section() const { return sectionFor(mode_); }
    std::string caption() const;
    bool canAdd() const { return mode_ != 1; }
    bool canSearch() const { return mode_ == 2; }
    const std::vector<Row>& rows() const { return rows_; }
    void setChecked(std::size_t row, bool checked);

    // Each returns the moved row's new index (the selection follows it).
    std::size_t moveTop(std::size_t row);
    std::size_t moveUp(std::size_t row);
    std::size_t moveDown(std::size_t row);
    std::size_t moveBottom(std::size_t row);
    // A new row, checked, at the end.
    void add(const std::string& name, const std::string& path);
    // Rows that a search appended to the section since the manager opened.
    void addSearchResults(const std::vector<std::string>& texts);
    // The other installed programs a search found: unchecked rows, for the user to pick; a
    // program whose path is listed already is left out.
    void addSearchCandidates(const std::vector<std::string>& texts);

    // What "确 定" stores: mode 1 the complete table record of each checked row's name, modes 2
    // and 3 "name,path,0,0,0,0".
    std::vector<std::string> confirmedTexts() const;
    // "确 定": the section rewritten in one locked update.
    bool confirm(ConfigStore& config) const;

private:
    int mode_;
    std::vector<ShortcutRecord> system_;
    std::vector<Row> rows_;
};

// The add dialog's check: the message to show and the field to focus ("name" or "path"), or
// nothing when the shortcut may be added.
enum class AddKind { ProgramOrDocument, Folder };
struct AddCheck {
    std::string message;
    std::string focus;
};
std::optional<AddCheck> checkAddShortcut(AddKind kind, const std::string& name, const std::string& path);
// The name the add dialog proposes for a chosen file: a desktop entry's name, else the file's name
// without the extension.
std::string proposedName(const std::string& path);
// The file dialog filter of the add dialog by list mode ("text|pattern|…|").
std::string addFileFilter(int mode);
// What the first filter of modes 1 and 2 shows: folders, desktop entries and executable files.
bool browseShowsAsProgram(const std::filesystem::path& file, bool isDirectory, bool isExecutable);

// Starts a shortcut, never through a shell: launch mode 1 runs the command line as an argument
// list; mode 0 runs a desktop entry through its Exec line (in the user's terminal for a
// Terminal=true entry), runs an executable file, and opens anything else (documents, folders) with
// the desktop. Programs and terminals are looked up on `pathVariable` (empty: $PATH). False when
// nothing could be started.
bool launchShortcut(const ShortcutRecord& record, Process& process, std::string_view pathVariable = {});

}  // namespace kalimo::launcher
