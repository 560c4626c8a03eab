// kalimo-tool lock: the settings window's "锁屏" group from scripts. The tool runs with a PATH of the
// test's own and no reachable bus, so nothing but the test's program can lock.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kalimo {
namespace {

namespace fs = std::filesystem;
using test::runProgram;

TEST(LockToolTest, ShowSetTry) {
    test::TempDir dir;
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    fs::create_directories(dir / "runtime");
    ::chmod((dir / "runtime").c_str(), 0700);
    test::writeText(bin / "marklock", "#!/bin/sh\necho locked > \"$1\"\n");
    ::chmod((bin / "marklock").c_str(), 0755);
    const std::vector<std::string> env{"KALIMO_HOME=" + dir.path().string(),
                                       "HOME=" + dir.path().string(),
                                       "XDG_RUNTIME_DIR=" + (dir / "runtime").string(),
                                       "PATH=" + bin.string(),
                                       "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir / "no-bus").string(),
                                       "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + (dir / "no-system-bus").string(),
                                       "DISPLAY",
                                       "WAYLAND_DISPLAY"};
    auto tool = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "lock");
        return runProgram(KALIMO_TOOL_BIN, args, env);
    };
    auto config = [&] { return fs::exists(dir / "cfty.xl") ? test::readText(dir / "cfty.xl") : std::string(); };

    test::RunResult r = tool({"show"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("in use: none"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("没有找到可用的锁屏方法"), std::string::npos) << r.out;

    r = tool({"set", "xsecurelock --now"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("找不到锁屏程序：xsecurelock"), std::string::npos) << r.err;
    EXPECT_EQ(config().find("LOCK_COMMAND"), std::string::npos);

    const fs::path marker = dir / "marker";
    const std::string command = "marklock \"" + marker.string() + "\"";
    r = tool({"set", command});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("in use: command"), std::string::npos) << r.out;
    EXPECT_NE(config().find("LOCK_COMMAND=" + command), std::string::npos) << config();

    r = tool({"try"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("locked with LOCK_COMMAND"), std::string::npos) << r.out;
    EXPECT_EQ(test::readText(marker), "locked\n");

    // A command given to try is checked and tried, not stored.
    EXPECT_EQ(tool({"try", "nolock"}).status, 1);
    EXPECT_NE(config().find("LOCK_COMMAND=" + command), std::string::npos);

    r = tool({"set", ""});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(config().find("LOCK_COMMAND"), std::string::npos);
    r = tool({"try"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("锁定工作站失败"), std::string::npos) << r.err;

    EXPECT_EQ(tool({}).status, 2);
    EXPECT_EQ(tool({"set"}).status, 2);
    EXPECT_EQ(tool({"show", "x"}).status, 2);
}

}  // namespace
}  // namespace kalimo
