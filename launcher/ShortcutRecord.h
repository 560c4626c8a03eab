#pragma once
// Launcher shortcuts and the three lists of "cfty.xl" that hold them.
//
// A record is "name,command,mode,iconSource,iconX,iconY"; a ',' inside a name or a command is
// stored as '*' (and so a '*' reads back as ',').

#include <string>
#include <string_view>
#include <vector>

namespace kalimo {
class ConfigStore;
class IniDocument;
}

namespace kalimo::launcher {

struct ShortcutRecord {
    std::string name;
    std::string command;
    int mode = 0;        // 0: open the command with the desktop, 1: run it as a command line
    int iconSource = 0;  // 1: the icon sheet at (iconX, iconY); 0: the file's own icon
    int iconX = 0, iconY = 0;
    std::string iconName;  // freedesktop icon name of a system-table row (not stored)
    bool operator==(const ShortcutRecord&) const = default;
};

ShortcutRecord parseShortcut(std::string_view stored);
// "name,path,0,0,0,0" with commas written as '*': user programs, drives and documents.
std::string formatUserShortcut(std::string_view name, std::string_view path);
// The complete record (system programs).
std::string formatShortcut(const ShortcutRecord& record);

struct ShortcutSection {
    int number;         // 1, 2, 3
    int capacity;       // 99, 299, 299
    const char* name;   // "SOFT_1" …
};
inline constexpr ShortcutSection kSystemSection{1, 99, "SOFT_1"};
inline constexpr ShortcutSection kUserSection{2, 299, "SOFT_2"};
inline constexpr ShortcutSection kDocumentSection{3, 299, "SOFT_3"};
const ShortcutSection& sectionFor(int number);

// The stored texts of T_1 … T_COUNT (empty ones kept, as the page skips them).
std::vector<std::string> readSectionTexts(const IniDocument& doc, const ShortcutSection& section);
std::vector<std::string> readSectionTexts(const ConfigStore& config, const ShortcutSection& section);
// Rewrites the section in one locked update: T_1 … T_n, COUNT = n, every key up to the capacity
// beyond n deleted. More texts than the capacity are cut.
bool writeSection(ConfigStore& config, const ShortcutSection& section, const std::vector<std::string>& texts);
void writeSectionInto(IniDocument& doc, const ShortcutSection& section, const std::vector<std::string>& texts);

// REFRESH of SOFT_2 asks the system page to build the drive list when it next opens; the first
// start sets it so that the first page opening builds it.
void markFirstStart(ConfigStore& config);
bool refreshRequested(const ConfigStore& config);

}  // namespace kalimo::launcher
