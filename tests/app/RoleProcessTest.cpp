// The kalimo executable as separate processes: roles, single-instance guards, start-up files.
#include "core/ConfigStore.h"
#include "platform/ControlClient.h"
#include "shell/ControlProtocol.h"
#include "support/Background.h"
#include "support/TempDir.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <thread>

extern char** environ;

namespace kalimo {
namespace {
namespace fs = std::filesystem;
using test::TempDir;

// A kalimo process left running in the background; killed and reaped when the test ends.
class Background {
public:
    Background(const std::vector<std::string>& args, const std::vector<std::string>& env) {
        std::vector<std::string> argStore{KALIMO_BIN};
        argStore.insert(argStore.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : argStore) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envStore = env;
        for (char** e = environ; *e; ++e) {
            std::string entry(*e);
            std::string name = entry.substr(0, entry.find('=') + 1);
            bool overridden = false;
            for (const auto& o : env) overridden = overridden || o.rfind(name, 0) == 0;
            if (!overridden) envStore.push_back(entry);
        }
        std::vector<char*> envp;
        for (auto& e : envStore) envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, KALIMO_BIN, nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    }
    ~Background() {
        if (pid_ > 0 && running()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool running() {
        if (exited_) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) exited_ = true;
        return !exited_;
    }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
};

// True once some process holds the single-instance lock `name` in `runtime`.
bool lockHeld(const fs::path& runtime, const std::string& name) {
    int fd = open((runtime / (name + ".lock")).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);  // drops the lock if this probe took it
    return held;
}

// Without a display the program says so in one line and ends with status 1 before it has made
// anything: no program folder, no Data, no settings file. A song check needs no display.
TEST(ProgramOptions, WithoutADisplayOneLineBeforeAnythingIsMade) {
    test::TempDir home;
    const fs::path k = home / "k";
    const std::vector<std::string> noServer = {"KALIMO_HOME=" + k.string(), "QT_QPA_PLATFORM", "WAYLAND_DISPLAY"};
    struct Case {
        const char* what;
        std::vector<std::string> extra;
        std::vector<std::string> args;
    } cases[] = {
        {"no DISPLAY", {"DISPLAY"}, {}},
        {"no X server there", {"DISPLAY=:987"}, {}},
        {"hidden start", {"DISPLAY"}, {",-Hide"}},
        {"download manager", {"DISPLAY"}, {",-DLFile"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> env = noServer;
        env.insert(env.end(), c.extra.begin(), c.extra.end());
        const test::RunResult r = test::runProgram(KALIMO_BIN, c.args, env);
        EXPECT_EQ(r.status, 1) << c.what << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
        EXPECT_EQ(r.err.rfind("kalimo: no display", 0), 0u) << c.what << ": " << r.err;
        EXPECT_FALSE(fs::exists(k)) << c.what;
    }
    const test::RunResult check = test::runProgram(KALIMO_BIN, {",-MusicCheck," + (home / "none.mp3").string() + ",1"},
                                                   {"KALIMO_HOME=" + k.string(), "DISPLAY", "QT_QPA_PLATFORM"});
    EXPECT_EQ(check.status, 0) << check.err;
}

struct RoleProcessTest : ::testing::Test {
    TempDir home, runtime;
    // The configuration lock lives in the runtime folder: the test's own writes must take the
    // same lock as the programs it starts.
    void SetUp() override { ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1); }
    std::vector<std::string> env() const {
        return {"KALIMO_HOME=" + home.path().string(), "XDG_RUNTIME_DIR=" + runtime.path().string()};
    }
};

// Typed in a terminal, --help and --version answer and end; they never start the main program.
TEST(ProgramOptions, HelpAndVersionAnswerWithoutStarting) {
    test::TempDir home;
    const std::vector<std::string> env = {"KALIMO_HOME=" + (home / "k").string(), "QT_QPA_PLATFORM=offscreen"};
    for (const char* program : {KALIMO_BIN, KALIMO_TOOL_BIN}) {
        const std::string name = fs::path(program).filename().string();
        const test::RunResult version = test::runProgram(program, {"--version"}, env);
        EXPECT_EQ(version.status, 0) << name;
        EXPECT_EQ(version.out.rfind(name + " ", 0), 0u) << version.out;
        const test::RunResult help = test::runProgram(program, {"--help"}, env);
        EXPECT_EQ(help.status, 0) << name;
        EXPECT_NE(help.out.find("usage: " + name), std::string::npos) << help.out;
    }
    EXPECT_FALSE(fs::exists(home / "k" / "cfty.xl")) << "the main program started";
}

TEST_F(RoleProcessTest, SecondMainRoleEndsAtOnceSilently) {
    auto holding = env();
    holding.push_back("KALIMO_HOLD_MS=60000");
    // The first copy's start-up ends by clearing the download queue: when FLAG is gone it is done.
    test::writeText(home / "cfty.xl", "[DownLoad]\r\nFLAG=1\r\n");
    Background first({}, holding);
    ASSERT_GT(first.pid(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return lockHeld(runtime.path(), "KALIMO_ACTIVE"); }, 10000));
    ASSERT_TRUE(test::waitUntil([&] { return test::readText(home / "cfty.xl").find("FLAG") == std::string::npos; }, 10000));

    // Files the running copy uses; a second start must leave them alone.
    test::writeText(home / "TempAlbumMp3.mp3", "playing");
    // Through the store's lock: the running copy's task worker writes its heartbeat into the same
    // file, and an unlocked write could be replaced by its older copy.
    ConfigStore config(home / "cfty.xl");
    ASSERT_TRUE(config.writeString("DownLoad", "FLAG", "1"));
    ASSERT_TRUE(config.writeString("DownLoad", "DL_1", "1,http://h/a,a"));

    for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-Hide"}, {",-Hide"}}) {
        auto start = std::chrono::steady_clock::now();
        auto second = test::runProgram(KALIMO_BIN, args, holding);
        EXPECT_EQ(second.status, 0);
        EXPECT_EQ(second.out, "");
        EXPECT_EQ(second.err, "");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));  // did not hold
    }
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(fs::exists(home / "TempAlbumMp3.mp3"));
    EXPECT_EQ(config.readString("DownLoad", "FLAG"), "1");
    EXPECT_EQ(config.readString("DownLoad", "DL_1"), "1,http://h/a,a");
}

TEST_F(RoleProcessTest, ASecondStartGivesUpOnAStoppedFirstAndSaysSo) {
    Background first({}, env());
    const auto socket = controlSocketPath(home.path(), runtime.path().c_str(), ::getuid());
    ASSERT_TRUE(test::waitUntil([&] { return platform::sendControlRequest(socket, "state", 2000).text.size() > 2; }, 10000));
    ::kill(first.pid(), SIGSTOP);
    const auto start = std::chrono::steady_clock::now();
    const auto second = test::runProgram("/usr/bin/timeout", {"30", KALIMO_BIN}, env());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15)) << "waited on the stopped copy";
    EXPECT_EQ(second.status, 1) << second.err;
    EXPECT_NE(second.err.find("already running"), std::string::npos) << second.err;
    EXPECT_NE(second.err.find("stopped"), std::string::npos) << second.err;
    const auto saver = test::runProgram("/usr/bin/timeout", {"30", KALIMO_TOOL_BIN, "saver", "state"}, env());
    EXPECT_EQ(saver.status, 1) << saver.err;
    EXPECT_NE(saver.err.find("stopped"), std::string::npos) << saver.err;
    ::kill(first.pid(), SIGCONT);
    EXPECT_EQ(platform::sendControlRequest(socket, "exit", 5000).text, "ok\n");
}

TEST_F(RoleProcessTest, WithoutARuntimeFolderAFolderOfAnotherUserIsRefusedAloud) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
    // No $XDG_RUNTIME_DIR: the guard and the socket live in TMPDIR/kalimo-UID, which someone else
    // made first.
    TempDir tmp;
    const fs::path planted = tmp / ("kalimo-" + std::to_string(::getuid()));
    fs::create_directory(planted);
    fs::permissions(planted, fs::perms::all);
    ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
    const std::vector<std::string> bare = {"KALIMO_HOME=" + home.path().string(), "XDG_RUNTIME_DIR=",
                                           "TMPDIR=" + tmp.path().string(), "QT_QPA_PLATFORM=offscreen"};
    const auto started = test::runProgram("/usr/bin/timeout", {"30", KALIMO_BIN}, bare);
    EXPECT_EQ(started.status, 1) << started.err;
    EXPECT_NE(started.err.find("belongs to another user"), std::string::npos) << started.err;
    EXPECT_TRUE(fs::is_empty(planted)) << "nothing of ours goes into another user's folder";
    const auto saver = test::runProgram("/usr/bin/timeout", {"30", KALIMO_TOOL_BIN, "saver", "state"}, bare);
    EXPECT_EQ(saver.status, 1);
    EXPECT_NE(saver.err.find("another user"), std::string::npos) << saver.err;

    // Our own private folder: the program starts, and its guard and socket are there.
    fs::remove_all(planted);
    Background program({}, bare);
    const auto socket = controlSocketPath(home.path(), planted.c_str(), ::getuid());
    ASSERT_TRUE(test::waitUntil([&] { return platform::sendControlRequest(socket, "state", 2000).text.size() > 2; }, 10000));
    struct stat st {};
    ASSERT_EQ(::lstat(planted.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(lockHeld(planted, "KALIMO_ACTIVE"));
    const auto state = test::runProgram(KALIMO_TOOL_BIN, {"saver", "state"}, bare);
    EXPECT_EQ(state.status, 0) << state.err;
    platform::sendControlRequest(socket, "exit");
}

TEST_F(RoleProcessTest, MainRoleStartsAfterTheFirstHasEnded) {
    {
        auto holding = env();
        holding.push_back("KALIMO_HOLD_MS=60000");
        Background first({}, holding);
        ASSERT_TRUE(test::waitUntil([&] { return lockHeld(runtime.path(), "KALIMO_ACTIVE"); }, 10000));
    }  // killed: the kernel drops its lock
    test::writeText(home / "TmpCheck1.tmp", "left over");
    test::writeText(home / "cfty.xl", "[CONFIG]\r\nAppFlatExitStatus=9\r\n[DownLoad]\r\nFLAG=9\r\n");
    // The main role keeps running with its window; once its control socket answers, the start-up
    // is over.
    test::Background second(KALIMO_BIN, {}, env());
    const auto socket = controlSocketPath(home.path(), runtime.path().c_str(), ::getuid());
    ASSERT_TRUE(test::waitUntil([&] { return platform::sendControlRequest(socket, "state", 2000).text.size() > 2; }, 10000));
    EXPECT_FALSE(fs::exists(home / "TmpCheck1.tmp"));
    // The task worker may already have written its heartbeat (UPDATE_TIME); the two keys are gone.
    const std::string config = test::readText(home / "cfty.xl");
    EXPECT_EQ(config.find("AppFlatExitStatus"), std::string::npos) << config;
    EXPECT_EQ(config.find("FLAG="), std::string::npos) << config;
    EXPECT_TRUE(fs::is_directory(home / "Data" / "屏保相册"));
    EXPECT_TRUE(fs::is_directory(home / "Data" / "主题制作"));
}

TEST_F(RoleProcessTest, MainRoleForgetsTheHeartbeatOfAKilledChannel) {
    ConfigStore config(home / "cfty.xl");
    // A running channel keeps its heartbeat...
    int fd = open((runtime.path() / "KALIMO_APPFLAT_ACTIVE.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    config.writeString("CONFIG", "AppFlatRunFlag", "123");
    // The main role keeps running with its window: once its socket answers, its start-up is over.
    const auto socket = controlSocketPath(home.path(), runtime.path().c_str(), ::getuid());
    auto startAndExit = [&] {
        test::Background program(KALIMO_BIN, {}, env());
        EXPECT_TRUE(test::waitUntil([&] { return platform::sendControlRequest(socket, "state", 2000).text.size() > 2; }, 10000));
        platform::sendControlRequest(socket, "exit");
        return program.waitForExit(10000);
    };
    EXPECT_EQ(startAndExit(), 0);
    EXPECT_EQ(config.readString("CONFIG", "AppFlatRunFlag"), "123");
    close(fd);
    // ...one killed without its close path left a stale one, which would stop the idle watch for ever.
    EXPECT_EQ(startAndExit(), 0);
    EXPECT_EQ(config.readString("CONFIG", "AppFlatRunFlag"), "");
}

TEST_F(RoleProcessTest, GuardedAuxiliaryRoles) {
    // One download manager, channel and web-info window each: while a first one holds its guard,
    // a second ends at once, silently.
    const std::pair<const char*, const char*> roles[] = {
        {"-DLFile", "KALIMO_DOWNLOAD_ACTIVE"}, {"-AppFlat", "KALIMO_APPFLAT_ACTIVE"}, {"-WebInfo", "KALIMO_WEBINFO_ACTIVE"}};
    for (const auto& [sw, guard] : roles) {
        int fd = open((runtime.path() / (std::string(guard) + ".lock")).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
        auto r = test::runProgram(KALIMO_BIN, {sw}, env());
        close(fd);
        EXPECT_EQ(r.status, 0) << sw;
        EXPECT_EQ(r.err, "") << sw;
    }
    auto holding = env();
    holding.push_back("KALIMO_HOLD_MS=60000");
    Background main({}, holding);
    ASSERT_TRUE(test::waitUntil([&] { return lockHeld(runtime.path(), "KALIMO_ACTIVE"); }, 10000));
    EXPECT_FALSE(lockHeld(runtime.path(), "KALIMO_DOWNLOAD_ACTIVE"));
    auto r = test::runProgram(KALIMO_BIN, {" ,-MusicCheck,/nowhere/a.mp3,2"}, env());
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(main.running());
}

}  // namespace
}  // namespace kalimo
