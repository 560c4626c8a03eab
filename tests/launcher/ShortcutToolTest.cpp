// kalimo-tool shortcuts: the system table from PATH, confirm, the drive list and launching stub
// programs found on PATH, end to end.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kalimo::test {
namespace {

namespace fs = std::filesystem;

TEST(ShortcutTool, TableConfirmAndLaunchStubPrograms) {
    TempDir dir;
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    const fs::path log = dir / "launched";
    for (const char* program : {"gnome-calculator", "gedit"}) {
        writeText(bin / program, "#!/bin/sh\necho \"$(basename \"$0\") $*\" >> '" + log.string() + "'\n");
        fs::permissions(bin / program, fs::perms::owner_all);
    }
    fs::create_directories(dir / "home");
    const std::vector<std::string> env = {"KALIMO_HOME=" + (dir / "home").string(), "PATH=" + bin.string() + ":/usr/bin:/bin",
                                          "XDG_DATA_HOME=" + (dir / "data").string(), "XDG_DATA_DIRS=" + (dir / "none").string()};
    auto tool = [&](std::vector<std::string> args) { return runProgram(KALIMO_TOOL_BIN, args, env); };

    auto r = tool({"shortcuts", "table"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("计算器,gnome-calculator,1,1,352,0,\n"), std::string::npos) << r.out;

    r = tool({"shortcuts", "confirm", "1", "计算器", "记事本"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "T_1=计算器,gnome-calculator,1,1,352,0,\nT_2=记事本,gedit,1,1,384,0,\nCOUNT=2\n");

    r = tool({"shortcuts", "launch", "1", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (int i = 0; i < 200 && !fs::exists(log); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(readText(log), "gedit \n");

    r = tool({"shortcuts", "confirm", "2", "Tool, the best=" + (bin / "gedit").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("T_1=Tool* the best," + (bin / "gedit").string() + ",0,0,0,0\n"), std::string::npos) << r.out;
    EXPECT_NE(tool({"shortcuts", "confirm", "2", "x=" + (dir / "missing").string()}).status, 0);

    r = tool({"shortcuts", "drives"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("系统盘,/,0,0,0,0"), std::string::npos) << r.out;
    EXPECT_EQ(tool({"shortcuts", "drives"}).out, r.out);  // a second run adds nothing
}

}  // namespace
}  // namespace kalimo::test
