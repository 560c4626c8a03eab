// The "锁屏" group's rules: which step of the chain is shown as in use, which commands can be
// started, and what a try reports.
#include "saver/LockSettings.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <set>
#include <sys/stat.h>

namespace kalimo {
namespace {

namespace fs = std::filesystem;

// A file system of a few executables: /usr/bin/loginctl, /usr/bin/i3lock, /opt/lock it/locker.
ExecutableTest fakeFiles() {
    return [](const fs::path& p) {
        static const std::set<std::string> files{"/usr/bin/loginctl", "/usr/bin/i3lock", "/opt/lock it/locker",
                                                 "/usr/bin/xdg-screensaver"};
        return files.count(p.string()) > 0;
    };
}

TEST(LockSettingsTest, CommandsAcceptedOrRefused) {
    struct Case {
        std::string command;
        std::string path;
        std::string refusal;  // a part of the message; empty when accepted
    };
    const std::vector<Case> cases{
        {"", "/usr/bin", ""},
        {"   ", "/usr/bin", ""},
        {"i3lock -c 000000", "/usr/bin", ""},
        {"i3lock", "/usr/local/bin::/usr/bin", ""},
        {"\"/opt/lock it/locker\" --now", "", ""},
        {"/usr/bin/i3lock", "", ""},
        {"xsecurelock", "/usr/bin", "找不到锁屏程序：xsecurelock"},
        {"i3lock", "", "找不到锁屏程序：i3lock"},  // an empty PATH is the current folder only
        {"/opt/lock it/locker", "", "找不到锁屏程序：/opt/lock"},  // blanks split unless quoted
        {"\"/opt/lock it/locker", "", "引号没有配对"},
        {"\"\" i3lock", "/usr/bin", "没有程序名"},
        {"i3lock && xset dpms force off", "/usr/bin", "不经过 shell"},
        {"i3lock | tee", "/usr/bin", "“|”"},
        {"i3lock ; reboot", "/usr/bin", "不经过 shell"},
        {"i3lock\nreboot", "/usr/bin", "控制字符"},
        {"i3lock " + std::string(5000, 'x'), "/usr/bin", "太长"},
    };
    for (const Case& c : cases) {
        const std::string problem = lockCommandProblem(c.command, c.path, fakeFiles());
        if (c.refusal.empty())
            EXPECT_EQ(problem, "") << c.command;
        else
            EXPECT_NE(problem.find(c.refusal), std::string::npos) << c.command << " -> " << problem;
    }
}

TEST(LockSettingsTest, RealFilesMustBeRunnable) {
    test::TempDir dir;
    test::writeText(dir / "plain", "#!/bin/sh\n");
    test::writeText(dir / "runnable", "#!/bin/sh\n");
    ::chmod((dir / "runnable").c_str(), 0755);
    fs::create_directories(dir / "folder");
    const std::string path = dir.path().string();
    EXPECT_EQ(lockCommandProblem("runnable --now", path), "");
    EXPECT_EQ(lockCommandProblem((dir / "runnable").string(), ""), "");
    // Even root needs an execute bit; a folder is no program.
    EXPECT_NE(lockCommandProblem((dir / "plain").string(), "").find("不能运行"), std::string::npos);
    EXPECT_NE(lockCommandProblem((dir / "folder").string(), "").find("不能运行"), std::string::npos);
    EXPECT_NE(lockCommandProblem("folder", path).find("找不到"), std::string::npos);
    EXPECT_NE(lockCommandProblem((dir / "gone").string(), "").find("找不到锁屏程序"), std::string::npos);
}

TEST(LockSettingsTest, ChainStatesShownAsTheChainWouldGo) {
    struct Case {
        const char* name;
        std::string command;
        std::string path;
        bool logindSession, service;
        LockLink link;
        std::vector<std::string> shown;  // parts of the status text
    };
    const std::vector<Case> cases{
        {"own command first", "i3lock -c 000000", "/usr/bin", true, true, LockLink::Command,
         {"正在使用：锁屏命令 i3lock -c 000000"}},
        {"logind next", "", "/usr/bin", true, true, LockLink::Logind, {"正在使用：logind（loginctl lock-session）"}},
        {"a command that cannot start is passed over", "xsecurelock", "/usr/bin", true, false, LockLink::Logind,
         {"logind", "已跳过：\n找不到锁屏程序：xsecurelock"}},
        {"logind without loginctl", "", "/nowhere", true, true, LockLink::ScreenSaverService,
         {"屏幕保护服务（org.freedesktop.ScreenSaver）"}},
        {"loginctl without a logind session", "", "/usr/bin", false, false, LockLink::XdgScreensaver,
         {"正在使用：xdg-screensaver lock"}},
        {"nothing", "", "/nowhere", false, false, LockLink::None, {"没有找到可用的锁屏方法", "i3lock"}},
    };
    for (const Case& c : cases) {
        FakeIdleSource session;
        session.logindSession = c.logindSession;
        session.dbusLockAnswers = c.service;
        const LockChainFacts facts = detectLockChain(session, c.command, c.path, fakeFiles());
        EXPECT_EQ(lockLinkInUse(facts), c.link) << c.name;
        const std::string text = lockStatusText(facts);
        for (const std::string& part : c.shown) EXPECT_NE(text.find(part), std::string::npos) << c.name << ": " << text;
        // Asking never locks.
        EXPECT_TRUE(session.ran.empty()) << c.name;
        EXPECT_EQ(session.dbusLocks, 0) << c.name;
    }
    EXPECT_EQ(lockLinkName(LockLink::ScreenSaverService), "dbus");
    EXPECT_EQ(lockLinkName(LockLink::None), "none");
}

TEST(LockSettingsTest, TryReportsTheStepOrTheFailure) {
    FakeIdleSource session;
    session.programs = {{"i3lock", {true, false, -1}}};
    LockResult r = tryLock(session, "  i3lock -n  ");
    ASSERT_TRUE(r.locked);
    EXPECT_EQ(session.ran.at(0).args, std::vector<std::string>{"-n"});
    EXPECT_EQ(lockTryText(r), "锁屏成功，使用的是：锁屏命令");

    FakeIdleSource nothing;
    r = tryLock(nothing, "");
    ASSERT_FALSE(r.locked);
    const std::string text = lockTryText(r);
    EXPECT_EQ(text.rfind(kLockFailedMessage, 0), 0u);
    EXPECT_NE(text.find("logind（loginctl lock-session）、xdg-screensaver lock、桌面的屏幕保护服务"), std::string::npos)
        << text;
}

}  // namespace
}  // namespace kalimo
