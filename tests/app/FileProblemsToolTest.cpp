// What kalimo-tool says about files it cannot use: no command can be made to wait on a FIFO or to
// read a device without end, and every refusal says what is wrong with the file.
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kalimo::test {
namespace {

namespace fs = std::filesystem;

// Run under timeout(1): a command that blocks ends with status 124 instead of hanging the test.
RunResult toolWithDeadline(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    std::vector<std::string> all = {"10", KALIMO_TOOL_BIN};
    all.insert(all.end(), args.begin(), args.end());
    return runProgram("/usr/bin/timeout", all, env);
}

TEST(FileProblemsToolTest, AFifoOrDeviceInPlaceOfAFileIsRefusedAtOnce) {
    TempDir temp;
    const fs::path fifo = temp / "f.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path photos = temp / "photos";
    fs::create_directory(photos);
    ASSERT_EQ(::mkfifo((photos / "Photo.ini").c_str(), 0600), 0);
    writeText(temp / "Love.ef_", "any template");
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const std::vector<Case> cases = {
        {{"config", "get", fifo.string(), "S", "K"}, 1},
        {{"config", "set", fifo.string(), "S", "K", "1"}, 1},
        {{"config", "delete", fifo.string(), "S", "K"}, 1},
        {{"config", "get", "/dev/zero", "S", "K"}, 1},
        {{"scene", "dump", fifo.string()}, 1},
        {{"croptable", "rebuild", photos.string()}, 1},
        {{"album", "make", "--template", (temp / "Love.ef_").string(), "--photos", photos.string(), "--out",
          (temp / "out.sc_").string()},
         1},
        {{"album", "info", fifo.string() + ".sc_"}, 1},
    };
    ASSERT_EQ(::mkfifo((fifo.string() + ".sc_").c_str(), 0600), 0);
    for (const auto& c : cases) {
        const auto r = toolWithDeadline(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args[1] << " (124: it blocked)\n" << r.err;
        EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << c.args[0] << " " << c.args[1] << ": " << r.err;
    }
    EXPECT_TRUE(fs::is_fifo(fifo)) << "a FIFO is never replaced by a settings file";
    EXPECT_TRUE(fs::is_fifo(photos / "Photo.ini"));
    EXPECT_FALSE(fs::exists(temp / "out.sc_"));
}

TEST(FileProblemsToolTest, SettingsRefusalsSayWhy) {
    TempDir temp;
    const std::string file = (temp / "cfty.xl").string();
    writeText(file, "[S]\r\nA=1\r\n");
    struct Case {
        std::vector<std::string> args;
        const char* says;
        int status;  // 2: a name the file cannot hold (wrong use); 1: the write failed
    };
    const std::vector<Case> refused = {
        {{"config", "set", file, "S", "A=B", "2"}, "'='", 2},
        {{"config", "set", file, "X]Y", "K", "2"}, "']'", 2},
        {{"config", "set", file, "X\nY", "K", "2"}, "line break", 2},
        {{"config", "set", file, "S", "", "2"}, "empty", 2},
        {{"config", "set", (temp / "cfty.xl" / "below").string(), "S", "K", "2"}, "Not a directory", 1},
    };
    for (const auto& c : refused) {
        const auto r = toolWithDeadline(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[3] << "/" << c.args[4];
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_EQ(readText(file), "[S]\r\nA=1\r\n");

    // A settings file far larger than any real one: said, on reading and on writing.
    writeText(file, "[S]\r\nA=1\r\n");
    fs::resize_file(file, 50u << 20);
    for (const auto& args : {std::vector<std::string>{"config", "get", file, "S", "A"},
                             std::vector<std::string>{"config", "set", file, "S", "A", "2"}}) {
        const auto r = toolWithDeadline(args);
        EXPECT_EQ(r.status, 1) << args[1];
        EXPECT_NE(r.err.find("too large"), std::string::npos) << args[1] << ": " << r.err;
    }
    EXPECT_EQ(fs::file_size(file), 50u << 20);
}

TEST(FileProblemsToolTest, SceneScriptsHaveTheLimitOfAnyItem) {
    TempDir temp;
    // Longer than 16 MiB, as a template's script may be (an item may hold 40 MiB).
    std::string script = "[CONFIG]\r\nSCREEN_COUNT=1\r\n";
    const std::string filler = "; " + std::string(98, 'x') + "\r\n";
    while (script.size() < (17u << 20)) script += filler;
    writeText(temp / "ScreenSave.ini", script);
    auto dumped = toolWithDeadline({"scene", "dump", (temp / "ScreenSave.ini").string()});
    EXPECT_EQ(dumped.status, 0) << dumped.err;
    EXPECT_NE(dumped.out.find("screens 1"), std::string::npos) << dumped.out;

    fs::resize_file(temp / "ScreenSave.ini", (40u << 20) + 1);
    dumped = toolWithDeadline({"scene", "dump", (temp / "ScreenSave.ini").string()});
    EXPECT_EQ(dumped.status, 1);
    EXPECT_NE(dumped.err.find("too large (more than 40 MiB)"), std::string::npos) << dumped.err;
}

}  // namespace
}  // namespace kalimo::test
