// Shortcut records, the list manager's three modes and the add dialog's checks.
#include "core/ConfigStore.h"
#include "launcher/ListManager.h"
#include "launcher/ShortcutRecord.h"
#include "launcher/SystemTable.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace kalimo::test {
namespace {

namespace fs = std::filesystem;
using namespace launcher;

TEST(ShortcutRecord, CommasAreStoredAsStars) {
    struct Row {
        std::string name, path, stored, nameBack, pathBack;
    };
    const Row rows[] = {
        {"记事本", "/usr/bin/gedit", "记事本,/usr/bin/gedit,0,0,0,0", "记事本", "/usr/bin/gedit"},
        {"A, B", "/opt/a,b/run", "A* B,/opt/a*b/run,0,0,0,0", "A, B", "/opt/a,b/run"},
        {"star*", "/x", "star*,/x,0,0,0,0", "star,", "/x"},  // the format has no room for a '*'
        {"", "", ",,0,0,0,0", "", ""},
    };
    for (const auto& row : rows) {
        const std::string stored = formatUserShortcut(row.name, row.path);
        EXPECT_EQ(stored, row.stored);
        const ShortcutRecord back = parseShortcut(stored);
        EXPECT_EQ(back.name, row.nameBack);
        EXPECT_EQ(back.command, row.pathBack);
        EXPECT_EQ(back.mode, 0);
    }
    const ShortcutRecord system = parseShortcut("鼠标,rundll32.exe   shell32.dll*Control_RunDLL Main.cpl, 1,1,608,0,");
    EXPECT_EQ(system.command, "rundll32.exe   shell32.dll,Control_RunDLL Main.cpl");
    EXPECT_EQ(system.mode, 1);
    EXPECT_EQ(system.iconSource, 1);
    EXPECT_EQ(system.iconX, 608);
    EXPECT_EQ(parseShortcut(formatShortcut(system)), system);
}

std::vector<ShortcutRecord> tableWith(std::initializer_list<const char*> programs) {
    std::vector<std::string> found(programs.begin(), programs.end());
    return availableSystemRecords([found](const std::string& p) { return std::find(found.begin(), found.end(), p) != found.end(); });
}

TEST(ListManager, SystemModeStoresCompleteTableRowsOfCheckedNames) {
    TempDir dir;
    ConfigStore config(dir / "cfty.xl");
    for (int i = 1; i <= 5; ++i) config.writeString("SOFT_1", "T_" + std::to_string(i), "old");
    config.writeString("SOFT_1", "COUNT", "5");
    const auto table = tableWith({"gnome-calculator", "gedit", "kcalc", "xterm"});
    ASSERT_EQ(table.size(), 3u);  // 计算器 (first found candidate only), 记事本, 命令提示符
    ListManager manager(1, {}, table);
    EXPECT_EQ(manager.caption(), "系统程序管理");
    ASSERT_EQ(manager.rows().size(), 3u);
    for (const auto& row : manager.rows()) EXPECT_FALSE(row.checked);
    manager.setChecked(0, true);
    manager.setChecked(1, true);
    ASSERT_TRUE(manager.confirm(config));
    EXPECT_EQ(config.readString("SOFT_1", "COUNT"), "2");
    EXPECT_EQ(config.readString("SOFT_1", "T_1"), "计算器,gnome-calculator,1,1,352,0,");
    EXPECT_EQ(config.readString("SOFT_1", "T_2"), "记事本,gedit,1,1,384,0,");
    EXPECT_EQ(config.readString("SOFT_1", "T_3", "none"), "none");
    EXPECT_EQ(config.readString("SOFT_1", "T_5", "none"), "none");

    // Reopened: the section's rows come first, checked; the rest of the table follows unchecked.
    ListManager again(1, readSectionTexts(config, kSystemSection), table);
    ASSERT_EQ(again.rows().size(), 3u);
    EXPECT_TRUE(again.rows()[0].checked);
    EXPECT_FALSE(again.rows()[2].checked);
    EXPECT_EQ(again.rows()[2].name, "命令提示符");
}

TEST(ListManager, UserAndDocumentModesMoveAddAndRewriteTheSection) {
    TempDir dir;
    ConfigStore config(dir / "cfty.xl");
    writeSection(config, kUserSection, {"A,/a,0,0,0,0", "", "B,/b,0,0,0,0", "C,/c,0,0,0,0"});
    config.writeString("SOFT_2", "T_7", "stale");
    config.writeString("SOFT_2", "REFRESH", "1");
    ListManager manager(2, readSectionTexts(config, kUserSection));
    EXPECT_TRUE(manager.canSearch());
    ASSERT_EQ(manager.rows().size(), 3u);  // the empty record is not a row
    EXPECT_EQ(manager.moveBottom(0), 2u);  // B C A
    EXPECT_EQ(manager.moveUp(1), 0u);      // C B A
    EXPECT_EQ(manager.moveDown(5), 5u);    // out of range: nothing
    manager.add("D, the new", "/d,x");
    EXPECT_EQ(manager.moveTop(3), 0u);     // D C B A
    manager.setChecked(2, false);          // B
    ASSERT_TRUE(manager.confirm(config));
    EXPECT_EQ(readSectionTexts(config, kUserSection),
              (std::vector<std::string>{"D* the new,/d*x,0,0,0,0", "C,/c,0,0,0,0", "A,/a,0,0,0,0"}));
    EXPECT_EQ(config.readString("SOFT_2", "T_7", "none"), "none");
    EXPECT_EQ(config.readString("SOFT_2", "REFRESH"), "1");  // not the manager's key

    ListManager documents(3, {"我的文档,/home/u/Documents,0,0,0,0"});
    EXPECT_FALSE(documents.canSearch());
    documents.add("照片", "/home/u/Pictures");
    ASSERT_TRUE(documents.confirm(config));
    EXPECT_EQ(config.readString("SOFT_3", "COUNT"), "2");
    EXPECT_EQ(config.readString("SOFT_3", "T_2"), "照片,/home/u/Pictures,0,0,0,0");
}

TEST(ListManager, AddDialogChecks) {
    TempDir dir;
    writeText(dir / "prog", "x");
    fs::create_directories(dir / "folder");
    struct Row {
        AddKind kind;
        std::string name, path;
        std::optional<std::string> message;
    };
    const std::string file = (dir / "prog").string(), folder = (dir / "folder").string();
    const Row rows[] = {
        {AddKind::ProgramOrDocument, "", file, "请输入程序名！"},
        {AddKind::ProgramOrDocument, "P", "", "请选择正确的程序路径！"},
        {AddKind::ProgramOrDocument, "P", file + "-missing", "请选择正确的程序路径！"},
        {AddKind::ProgramOrDocument, "P", file, std::nullopt},
        {AddKind::Folder, "F", folder, std::nullopt},
        {AddKind::Folder, "F", file, "请选择正确的程序路径！"},
        {AddKind::Folder, "F", "/a*b", "请选择正确的程序路径！"},
    };
    for (const auto& row : rows) {
        const auto check = checkAddShortcut(row.kind, row.name, row.path);
        EXPECT_EQ(check ? std::optional<std::string>(check->message) : std::nullopt, row.message) << row.name << " " << row.path;
    }
    EXPECT_EQ(proposedName("/opt/foo/Bar.App.exe"), "Bar.App");
}

TEST(ListManager, ConfirmOf299RowsKeepsTheRestOfTheFile) {
    TempDir dir;
    ConfigStore config(dir / "cfty.xl");
    config.writeString("CONFIG", "KEEP", "1");
    ListManager manager(2, {});
    for (int i = 0; i < 299; ++i) manager.add("程序" + std::to_string(i), "/opt/p" + std::to_string(i));
    ASSERT_TRUE(manager.confirm(config));
    const auto texts = readSectionTexts(config, kUserSection);
    ASSERT_EQ(texts.size(), 299u);
    EXPECT_EQ(texts[298], "程序298,/opt/p298,0,0,0,0");
    EXPECT_EQ(config.readString("CONFIG", "KEEP"), "1");
}

TEST(ShortcutRecord, RefreshIsMarkedOnlyAtTheFirstStart) {
    TempDir dir;
    ConfigStore config(dir / "cfty.xl");
    markFirstStart(config);
    EXPECT_TRUE(refreshRequested(config));
    config.deleteKey("SOFT_2", "REFRESH");
    config.writeString("SOFT_3", "COUNT", "0");
    markFirstStart(config);
    EXPECT_FALSE(refreshRequested(config));
}

}  // namespace
}  // namespace kalimo::test
