// The program search over an XDG tree, the drive list from a mount table, the Exec parser and
// launching, with the request byte that the window and the worker share.
#include "core/ConfigStore.h"
#include "core/Process.h"
#include "launcher/CommandSplit.h"
#include "launcher/DesktopEntries.h"
#include "launcher/Drives.h"
#include "launcher/ListManager.h"
#include "launcher/ShortcutJobs.h"
#include "launcher/ShortcutRecord.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <thread>

namespace kalimo::test {
namespace {

namespace fs = std::filesystem;
using namespace launcher;

void entry(const fs::path& file, const std::string& name, const std::string& exec, const std::string& extra = "") {
    fs::create_directories(file.parent_path());
    writeText(file, "# comment\n[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec + "\n" + extra +
                        "[Desktop Action new]\nName=Other\nExec=other\n");
}

struct XdgTree {
    TempDir dir;
    fs::path home = dir / "home/applications";
    fs::path system = dir / "usr/applications";
    fs::path bin = dir / "bin";
    ShortcutEnvironment env;
    XdgTree() {
        fs::create_directories(bin);
        for (const char* program : {"wps", "firefox", "vlc", "qq", "htop"}) {
            writeText(bin / program, "#!/bin/sh\n");
            fs::permissions(bin / program, fs::perms::owner_all);
        }
        entry(system / "wps-office-wps.desktop", "WPS", "wps %F");
        entry(system / "firefox.desktop", "Firefox", "firefox %u");
        entry(home / "firefox.desktop", "Firefox mine", "firefox --private %u");  // home wins
        entry(system / "vlc.desktop", "VLC", "vlc", "NoDisplay=true\n");
        entry(home / "qq.desktop", "QQ", "qq", "Hidden=true\n");                  // hides the system one
        entry(system / "qq.desktop", "QQ", "qq");
        entry(system / "steam.desktop", "Steam", "steam");                        // not installed
        entry(system / "kde4" / "code.desktop", "Code", "wps");                   // ID kde4-code.desktop: unknown
        fs::create_directory_symlink(system, system / "loop");                    // never followed
        // Programs of no known ID: offered by name, as the session's desktop allows.
        entry(system / "htop.desktop", "Htop", "htop", "Terminal=true\n");
        entry(system / "gnome-only.desktop", "Alpha", "wps", "OnlyShowIn=XFCE;GNOME;\n");
        entry(system / "kde-only.desktop", "Kde", "wps", "OnlyShowIn=KDE;\n");
        entry(system / "not-gnome.desktop", "NotGnome", "wps", "NotShowIn=GNOME\n");
        env.desktops = {"ubuntu", "GNOME"};
        env.applicationFolders = {home, system};
        env.pathVariable = bin.string();
    }
};

TEST(ShortcutSearch, FindsKnownInstalledEntriesOnceWithXdgPrecedence) {
    XdgTree tree;
    ConfigStore config(tree.dir / "cfty.xl");
    writeText(tree.dir / "kept", "x");
    writeSection(config, kUserSection, {"Kept," + (tree.dir / "kept").string() + ",0,0,0,0", "Gone,/nonexistent/x,0,0,0,0"});
    config.writeString("SOFT_2", "REFRESH", "1");
    config.writeString("SOFT_2", "T_9", "stale");

    const SearchOutcome first = searchPrograms(config, tree.env);
    EXPECT_FALSE(first.cancelled);
    const std::vector<std::string> expected = {
        "Kept," + (tree.dir / "kept").string() + ",0,0,0,0",
        "WPS文字," + (tree.system / "wps-office-wps.desktop").string() + ",0,0,0,0",
        "Firefox," + (tree.home / "firefox.desktop").string() + ",0,0,0,0",
    };
    EXPECT_EQ(readSectionTexts(config, kUserSection), expected);
    EXPECT_EQ(config.readString("SOFT_2", "REFRESH", "none"), "none");
    EXPECT_EQ(config.readString("SOFT_2", "T_9", "none"), "none");
    // Every other installed program, by name, is offered but not written.
    const std::vector<std::string> others = {
        "Alpha," + (tree.system / "gnome-only.desktop").string() + ",0,0,0,0",
        "Code," + (tree.system / "kde4/code.desktop").string() + ",0,0,0,0",
        "Htop," + (tree.system / "htop.desktop").string() + ",0,0,0,0",
    };
    EXPECT_EQ(first.others, others);

    const SearchOutcome second = searchPrograms(config, tree.env);
    EXPECT_TRUE(second.added.empty());
    EXPECT_EQ(readSectionTexts(config, kUserSection), expected);
}

TEST(ShortcutSearch, CancelKeepsWhatWasFoundAndEnds) {
    XdgTree tree;
    ConfigStore config(tree.dir / "cfty.xl");
    writeSection(config, kUserSection, {"Kept," + tree.bin.string() + ",0,0,0,0"});
    ShortcutJobs jobs(config, tree.env);
    ASSERT_TRUE(jobs.requestSearch());
    EXPECT_FALSE(jobs.requestDrives());  // one job at a time
    jobs.cancel();
    jobs.turn();
    EXPECT_EQ(jobs.state(), kRequestFinished);
    EXPECT_EQ(config.readString("SOFT_2", "COUNT"), "1");  // a cancel before the start finds nothing

    // Cancelled during the walk: the list is finished and the end reported.
    int seen = 0;
    const SearchOutcome outcome = searchPrograms(config, tree.env, [&] { return ++seen > 3; });
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(config.readString("SOFT_2", "COUNT"), std::to_string(outcome.count));
    EXPECT_EQ(readSectionTexts(config, kUserSection).front(), "Kept," + tree.bin.string() + ",0,0,0,0");

    jobs.acknowledge();
    ASSERT_TRUE(jobs.requestSearch());
    jobs.startThread();
    for (int i = 0; i < 500 && !jobs.finished(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    jobs.stopThread();
    EXPECT_TRUE(jobs.finished());
    EXPECT_EQ(jobs.lastSearch().count, 3);
}

TEST(ShortcutSearch, ShownInTheSessionsDesktop) {
    auto entryWith = [](std::vector<std::string> only, std::vector<std::string> not_) {
        DesktopEntry e;
        e.onlyShowIn = std::move(only);
        e.notShowIn = std::move(not_);
        return e;
    };
    using V = std::vector<std::string>;
    const struct {
        DesktopEntry entry;
        V desktops;
        bool shown;
    } rows[] = {
        {entryWith({}, {}), {}, true},
        {entryWith({"KDE"}, {}), {}, false},
        {entryWith({"KDE"}, {}), {"KDE"}, true},
        {entryWith({"GNOME", "XFCE"}, {}), {"ubuntu", "GNOME"}, true},
        {entryWith({}, {"GNOME"}), {"ubuntu", "GNOME"}, false},
        {entryWith({}, {"GNOME"}), {"KDE"}, true},
    };
    for (const auto& row : rows) EXPECT_EQ(entryShownIn(row.entry, row.desktops), row.shown);
    EXPECT_EQ(currentDesktops("ubuntu:GNOME"), (V{"ubuntu", "GNOME"}));
    EXPECT_EQ(currentDesktops(nullptr), V{});
}

TEST(ShortcutSearch, DesktopEntryFolderOrder) {
    const auto folders = applicationFolders("/d/home", "/usr/local/share:/usr/share:relative::/usr/share", "/h");
    EXPECT_EQ(folders, (std::vector<fs::path>{"/d/home/applications", "/usr/local/share/applications", "/usr/share/applications"}));
    EXPECT_EQ(applicationFolders(nullptr, nullptr, "/h").front(), fs::path("/h/.local/share/applications"));
    EXPECT_EQ(applicationFolders("", "", "/h").back(), fs::path("/usr/share/applications"));
}

TEST(Drives, FromMountTable) {
    TempDir dir;
    fs::create_directories(dir / "by-label");
    writeText(dir / "sdb1", "");
    fs::create_symlink(dir / "sdb1", dir / "by-label" / "Photos\\x20Disk");
    const std::string mountinfo =
        "21 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
        "22 21 0:5 / /proc rw - proc proc rw\n"
        "23 21 0:20 / /sys rw - sysfs sysfs rw\n"
        "24 21 0:21 / /run rw - tmpfs tmpfs rw\n"
        "25 21 8:1 / /boot/efi rw - vfat /dev/sda1 rw\n"
        "26 21 8:3 / /home rw shared:5 - ext4 /dev/sda3 rw\n"
        "27 21 8:17 / /media/u/Photos\\040Disk rw - exfat " + (dir / "sdb1").string() + " rw\n"
        "28 21 8:3 /u/bind /srv/bind rw - ext4 /dev/sda3 rw\n"
        "29 21 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
        "30 21 0:40 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"
        "31 21 8:33 / /run/media/u/USB rw - vfat /dev/sdc1 rw\n"
        "32 21 8:2 / /var/lib/again rw - ext4 /dev/sda2 rw\n"
        "garbage line\n";
    const auto volumes = parseMountInfo(mountinfo, dir / "by-label");
    std::vector<std::string> names;
    for (const auto& v : volumes) names.push_back(driveName(v) + "=" + v.mountPoint);
    EXPECT_EQ(names, (std::vector<std::string>{"系统盘=/", "home盘=/home", "Photos Disk盘=/media/u/Photos Disk",
                                               "USB盘=/run/media/u/USB"}));
}

TEST(Drives, ListIsAppendedOnceWithTheDocumentsFolder) {
    TempDir dir;
    writeText(dir / "mountinfo", "21 1 8:2 / / rw - ext4 /dev/sda2 rw\n26 21 8:3 / /data rw - xfs /dev/sda3 rw\n");
    ShortcutEnvironment env;
    env.mountinfo = dir / "mountinfo";
    env.byLabelDir = dir / "none";
    env.documents = "/home/u/文档";
    ConfigStore config(dir / "cfty.xl");
    writeSection(config, kDocumentSection, {"照片,/home/u/Pictures,0,0,0,0"});
    EXPECT_EQ(buildDriveList(config, env), 4);
    EXPECT_EQ(buildDriveList(config, env), 4);  // the page opening again adds nothing
    EXPECT_EQ(readSectionTexts(config, kDocumentSection),
              (std::vector<std::string>{"照片,/home/u/Pictures,0,0,0,0", "系统盘,/,0,0,0,0", "data盘,/data,0,0,0,0",
                                        "我的文档,/home/u/文档,0,0,0,0"}));

    writeText(dir / "user-dirs.dirs", "# x\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/文档\"\n");
    EXPECT_EQ(documentsFolder("/home/u", dir.path().c_str()), fs::path("/home/u/文档"));
    writeText(dir / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n");
    EXPECT_EQ(documentsFolder("/home/u", dir.path().c_str()), fs::path("/home/u"));
}

TEST(ExecLine, ParserTable) {
    const ExecContext context{{"/tmp/a b.txt", "/tmp/c.txt"}, "Text Editor", "accessories-text-editor", "/apps/e.desktop"};
    struct Row {
        const char* exec;
        std::optional<std::vector<std::string>> args;
    };
    using V = std::vector<std::string>;
    const Row rows[] = {
        {"gedit %U", V{"gedit", "/tmp/a b.txt", "/tmp/c.txt"}},
        {"gedit %f", V{"gedit", "/tmp/a b.txt"}},
        {"vlc --started-from-file %U", V{"vlc", "--started-from-file", "/tmp/a b.txt", "/tmp/c.txt"}},
        {"\"/opt/My App/run\" --x", V{"/opt/My App/run", "--x"}},
        {"app \"say \\\"hi\\\"\" \\$HOME", V{"app", "say \"hi\"", "$HOME"}},
        {"app 100%% %i %c %k", V{"app", "100%", "--icon", "accessories-text-editor", "Text Editor", "/apps/e.desktop"}},
        {"app %d %D %n %N %v %m", V{"app"}},
        {"sh -c 'echo hi; rm -rf ~' x", V{"sh", "-c", "echo hi; rm -rf ~", "x"}},  // an argument, never a shell line
        {"app\\sname arg", V{"app", "name", "arg"}},  // unescaped first, then split
        {"app \"unclosed", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(parseExec(row.exec, context), row.args) << row.exec;
    EXPECT_EQ(parseExec("gedit %F", {}), (V{"gedit"}));
    EXPECT_EQ(parseExec("%f", {}), std::nullopt);
    EXPECT_EQ(splitCommandLine("nautilus computer:///"), (V{"nautilus", "computer:///"}));
}

TEST(Launch, NeverThroughAShell) {
    TempDir dir;
    writeText(dir / "app.desktop", "[Desktop Entry]\nType=Application\nName=App\nExec=\"" + (dir / "bin").string() +
                                       "\" --open %f; rm -rf /\n");
    writeText(dir / "doc.txt", "hello");
    fs::permissions(dir / "doc.txt", fs::perms::owner_all);  // documents on FAT drives look executable
    writeText(dir / "tool", "#!/bin/sh\n");
    fs::permissions(dir / "tool", fs::perms::owner_all);
    RecordingProcess process;
    auto record = [](std::string command, int mode) {
        ShortcutRecord r;
        r.name = "x";
        r.command = std::move(command);
        r.mode = mode;
        return r;
    };
    EXPECT_TRUE(launchShortcut(record("gnome-calculator --mode=basic", 1), process));
    EXPECT_TRUE(launchShortcut(record((dir / "app.desktop").string(), 0), process));
    EXPECT_TRUE(launchShortcut(record((dir / "doc.txt").string(), 0), process));
    EXPECT_TRUE(launchShortcut(record((dir / "tool").string(), 0), process));
    EXPECT_TRUE(launchShortcut(record(dir.path().string(), 0), process));
    EXPECT_FALSE(launchShortcut(record((dir / "gone").string(), 0), process));
    EXPECT_FALSE(launchShortcut(record("bad \"quote", 1), process));
    ASSERT_EQ(process.calls.size(), 5u);
    EXPECT_EQ(process.calls[0].program, "gnome-calculator");
    EXPECT_EQ(process.calls[0].args, std::vector<std::string>{"--mode=basic"});
    EXPECT_EQ(process.calls[1].program, (dir / "bin").string());
    EXPECT_EQ(process.calls[1].args, (std::vector<std::string>{"--open", ";", "rm", "-rf", "/"}));
    EXPECT_EQ(process.calls[2].kind, "open");
    EXPECT_EQ(process.calls[3].kind, "program");
    EXPECT_EQ(process.calls[4].kind, "open");
}

// Terminal=true entries start in the user's terminal, as arguments of it, never through a shell.
TEST(Launch, TerminalEntriesStartInTheUsersTerminal) {
    TempDir dir;
    writeText(dir / "top.desktop", "[Desktop Entry]\nType=Application\nName=Top\nTerminal=true\nExec=htop --tree \"a b\"\n");
    ShortcutRecord record;
    record.name = "Top";
    record.command = (dir / "top.desktop").string();
    using V = std::vector<std::string>;
    const V args{"htop", "--tree", "a b"};
    const struct {
        V terminals;  // stubs on PATH
        V expected;   // program and arguments started; empty: nothing
    } rows[] = {
        {{"xterm"}, {"xterm", "-e"}},
        {{"xterm", "konsole", "lxterminal"}, {"konsole", "-e"}},
        {{"xterm", "gnome-terminal"}, {"gnome-terminal", "--"}},
        {{"xfce4-terminal", "mate-terminal"}, {"xfce4-terminal", "-x"}},
        {{"deepin-terminal", "qterminal"}, {"qterminal", "-e"}},
        {{"gnome-terminal", "x-terminal-emulator"}, {"x-terminal-emulator", "-e"}},
        {{"x-terminal-emulator", "xdg-terminal-exec"}, {"xdg-terminal-exec"}},
        {{}, {}},
    };
    int n = 0;
    for (const auto& row : rows) {
        const fs::path bin = dir / ("bin" + std::to_string(n++));
        fs::create_directories(bin);
        for (const std::string& t : row.terminals) {
            writeText(bin / t, "#!/bin/sh\n");
            fs::permissions(bin / t, fs::perms::owner_all);
        }
        RecordingProcess process;
        const bool started = launchShortcut(record, process, bin.string());
        EXPECT_EQ(started, !row.expected.empty()) << n;
        if (row.expected.empty()) {
            EXPECT_TRUE(process.calls.empty());
            continue;
        }
        ASSERT_EQ(process.calls.size(), 1u) << n;
        EXPECT_EQ(process.calls[0].program, (bin / row.expected[0]).string()) << n;
        V expectedArgs(row.expected.begin() + 1, row.expected.end());
        expectedArgs.insert(expectedArgs.end(), args.begin(), args.end());
        EXPECT_EQ(process.calls[0].args, expectedArgs) << n;
    }
}

TEST(AddDialog, BrowseShowsProgramsAndDesktopEntriesFillTheName) {
    const struct {
        const char* file;
        bool dir, executable, shown;
    } rows[] = {
        {"firefox", false, true, true},       {"notes.desktop", false, false, true},
        {"readme", false, false, false},      {"setup.exe", false, false, false},
        {"Programs", true, false, true},      {"script.sh", false, true, true},
    };
    for (const auto& row : rows) EXPECT_EQ(browseShowsAsProgram(row.file, row.dir, row.executable), row.shown) << row.file;
    for (int mode : {1, 2, 3}) {
        EXPECT_EQ(addFileFilter(mode).find("*.exe"), std::string::npos) << mode;
        EXPECT_EQ(addFileFilter(mode).find("*.*"), std::string::npos) << mode;
    }

    TempDir dir;
    writeText(dir / "gimp.desktop", "[Desktop Entry]\nType=Application\nName=GIMP\nName[zh_CN]=GIMP 图像编辑器\nExec=gimp %U\n");
    writeText(dir / "broken.desktop", "no group here\n");
    EXPECT_EQ(proposedName((dir / "gimp.desktop").string()), "GIMP 图像编辑器");
    EXPECT_EQ(proposedName((dir / "broken.desktop").string()), "broken");
    EXPECT_EQ(proposedName("/usr/bin/htop"), "htop");
}

}  // namespace
}  // namespace kalimo::test
