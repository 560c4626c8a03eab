// The real process adapter: argument lists reach the child word for word (no shell), PATH lookup,
// children are reaped and a stuck one is ended, and what xdg-open is given.

#include "platform/SystemProcess.h"

#include "support/TempDir.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace kalimo::platform {
namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::TempDir;

// Gone from the process table: neither running nor left as a zombie.
bool gone(long pid) { return !fs::exists("/proc/" + std::to_string(pid)); }

TEST(SystemProcess, ArgumentsReachTheChildWordForWordWithoutAShell) {
    TempDir dir;
    SystemProcess process;
    // A name with blanks, a semicolon and a quote would split or run a second command in a shell.
    const fs::path odd = dir / "a b; touch pwned 'x'";
    auto pid = process.startProgram("touch", {odd.string()});  // found on PATH
    ASSERT_TRUE(pid);
    EXPECT_TRUE(test::waitUntil([&] { return fs::exists(odd); }, 5000));
    EXPECT_TRUE(test::waitUntil([&] { return gone(*pid); }, 5000)) << "the ended child was not reaped";
    EXPECT_FALSE(fs::exists(dir / "pwned"));

    EXPECT_EQ(process.runProgram("sh", {"-c", "exit 3"}), 3);
    EXPECT_EQ(process.runProgram("/bin/sh", {"-c", "kill -9 $$"}), -1);
    EXPECT_FALSE(process.runProgram("kalimo-no-such-program", {}));
    EXPECT_FALSE(process.startProgram("kalimo-no-such-program", {}));
    EXPECT_FALSE(process.startProgram("", {}));
}

TEST(SystemProcess, StartSelfRunsTheGivenExecutableWithTheRoleArgument) {
    TempDir dir;
    SystemProcess self("/usr/bin/touch");
    const fs::path marker = dir / " ,-DLFile";
    ASSERT_TRUE(self.startSelf(marker.string()));
    EXPECT_TRUE(test::waitUntil([&] { return fs::exists(marker); }, 5000));
    EXPECT_FALSE(SystemProcess(dir / "missing").startSelf(" ,-DLFile"));
}

TEST(SystemProcess, EndAfterEndsOnlyAChildStillRunning) {
    SystemProcess process;
    auto stuck = process.startProgram("sleep", {"30"});
    ASSERT_TRUE(stuck);
    process.endAfter(*stuck, 100);
    EXPECT_FALSE(gone(*stuck));
    EXPECT_TRUE(test::waitUntil([&] { return gone(*stuck); }, 3000));

    auto quick = process.runProgram("true", {});
    EXPECT_EQ(quick, 0);
    process.endAfter(999'999'999, 0);  // not ours: ignored
    process.endAfter(::getpid(), 0);   // not a child: ignored, or this test would end here
    std::this_thread::sleep_for(100ms);
}

TEST(SystemProcess, OpenTargets) {
    const fs::path cwd = fs::current_path();
    struct Case {
        const char* given;
        std::string expected;
    } cases[] = {
        {"https://example.com/a?b=c&d", "https://example.com/a?b=c&d"},
        {"HTTP://example.com/", "HTTP://example.com/"},
        {"file:///tmp/x.jpg", "file:///tmp/x.jpg"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        {"/home/u/相册/a b.sc_", "/home/u/相册/a b.sc_"},
        // A name that starts like an option is made a path; other schemes are refused.
        {"--help", (cwd / "--help").string()},
        {"Data/../Data/截图", (cwd / "Data/截图").string()},
        {"javascript:alert(1)", ""},
        {"smb://server/share", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(openTarget(c.given), c.expected) << c.given;
}

TEST(SystemProcess, OpenUrlHandsTheTargetToXdgOpenAsOneArgument) {
    TempDir dir;
    // A stand-in xdg-open first on PATH writes down what it was given.
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    test::writeText(bin / "xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n");
    ::chmod((bin / "xdg-open").c_str(), 0755);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    SystemProcess process;
    EXPECT_TRUE(process.openUrl("https://example.com/x y"));
    EXPECT_TRUE(test::waitUntil([&] { return fs::exists(bin / "xdg-open.args"); }, 5000));
    EXPECT_TRUE(test::waitUntil([&] { return test::readText(bin / "xdg-open.args") == "https://example.com/x y\n"; }, 5000));
    EXPECT_FALSE(process.openUrl("javascript:alert(1)"));
    ::setenv("PATH", oldPath.c_str(), 1);
}

}  // namespace
}  // namespace kalimo::platform
