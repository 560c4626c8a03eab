// The idle watch as a process under Xvfb, without a window manager, with its own D-Bus: after a
// minute without input the chosen album covers every screen, a key ends it and the lock command
// runs; a second launch request during the show changes nothing; mouse moves on both axes, another
// program's inhibit and the channel window's heartbeat hold it back.
//
// The watch runs with a tenth of a minute (KALIMO_TEST_IDLE_MINUTE_MS), which shortens its holds and
// tick alike; every time below is stated in real seconds and scaled the same way. The idle rules
// with the real figures are IdleWatchTest's.
#include "tests/saver/ShowFixture.h"

#include "core/Settings.h"
#include "support/PrivateBus.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

extern char** environ;

namespace kalimo {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kMinuteMs = 6000;
// A duration of the real program, in seconds, as it passes in these tests.
constexpr double scaled(double realSeconds) { return realSeconds * kMinuteMs / 60000.0; }
constexpr int ms(double seconds) { return int(seconds * 1000); }
void sleepSeconds(double seconds) { std::this_thread::sleep_for(std::chrono::milliseconds(ms(seconds))); }

// A child process with extra environment entries, ended (SIGTERM) with the object.
class Child {
public:
    Child(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
          const fs::path& log = {}) {
        std::vector<std::string> envText;
        for (char** e = environ; *e; ++e) envText.emplace_back(*e);
        for (const auto& extra : env) {
            const std::string name = extra.substr(0, extra.find('=') + 1);
            std::erase_if(envText, [&](const std::string& s) { return s.rfind(name, 0) == 0; });
            envText.push_back(extra);
        }
        std::vector<char*> envp, argv;
        for (auto& s : envText) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::vector<std::string> argText{program};
        argText.insert(argText.end(), args.begin(), args.end());
        for (auto& s : argText) argv.push_back(s.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!log.empty()) {
            posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        }
        if (posix_spawnp(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() { stop(); }
    pid_t pid() const { return pid_; }
    bool running() {
        if (pid_ <= 0) return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        return true;
    }
    void signal(int sig) {
        if (pid_ > 0) ::kill(pid_, sig);
    }
    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 300 && running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
};

// An X server of its own (free display number chosen by the server), optionally with two heads.
class Xvfb {
public:
    explicit Xvfb(bool twoHeads) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        std::vector<std::string> args{"-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0", "1024x768x24"};
        if (twoHeads) args.insert(args.end(), {"-screen", "1", "800x600x24"});
        server_ = std::make_unique<Child>("Xvfb", args, std::vector<std::string>{});
        ::close(fds[1]);
        char buf[32] = {};
        std::string number;
        while (::read(fds[0], buf, 1) == 1 && buf[0] != '\n') number += buf[0];
        ::close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    const std::string& display() const { return display_; }

private:
    std::unique_ptr<Child> server_;
    std::string display_;
};

std::map<std::string, std::string> readState(const fs::path& file) {
    std::map<std::string, std::string> state;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(": ");
        if (colon != std::string::npos) state[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return state;
}

// A watcher with its own program folder, X server and bus.
struct Watcher {
    test::TempDir home;
    AppContext ctx;
    std::unique_ptr<Xvfb> x;
    test::PrivateBus bus{test::PrivateBus::For::ChildrenOnly};
    std::unique_ptr<Child> process;
    Clock::time_point started;

    Watcher(bool twoHeads, const std::string& config) {
        test::makeProgramDir(ctx, home, config);
        x = std::make_unique<Xvfb>(twoHeads);
    }
    std::vector<std::string> env() const {
        fs::create_directories(home.path() / "runtime");
        ::chmod((home.path() / "runtime").c_str(), 0700);
        return {"DISPLAY=" + x->display(), "DBUS_SESSION_BUS_ADDRESS=" + bus.address(),
                "KALIMO_HOME=" + home.path().string(), "HOME=" + home.path().string(),
                "XDG_RUNTIME_DIR=" + (home.path() / "runtime").string(), "QT_QPA_PLATFORM=xcb",
                "SDL_AUDIODRIVER=dummy", "XDG_SESSION_TYPE=x11", "XDG_SESSION_ID=",
                "KALIMO_TEST_IDLE_MINUTE_MS=" + std::to_string(kMinuteMs)};
    }
    bool ready() const { return !x->display().empty() && !bus.address().empty(); }
    void start(std::vector<std::string> extra = {}) {
        std::vector<std::string> args{"idle", "watch", "--plain", "--state-file", (home.path() / "state").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        process = std::make_unique<Child>(KALIMO_TOOL_BIN, args, env(), home.path() / "log");
        started = Clock::now();
    }
    std::map<std::string, std::string> state() const { return readState(home.path() / "state"); }
    double seconds() const { return std::chrono::duration<double>(Clock::now() - started).count(); }
    std::string log() const { return test::readText(home.path() / "log"); }
    int launches() const {
        const auto s = state();
        const auto it = s.find("launches");
        return it == s.end() ? -1 : std::atoi(it->second.c_str());
    }
    bool showing() const { return state()["show running"] == "yes"; }
    int run(const std::string& program, const std::vector<std::string>& args) const {
        Child c(program, args, env());
        for (int i = 0; i < 500 && c.running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return 0;
    }
};

bool toolsPresent() {
    return std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v dbus-daemon >/dev/null") == 0;
}

TEST(IdleProcessTest, AlbumCoversEveryScreenAfterAMinuteAndAKeyEndsItThenLocks) {
    if (!toolsPresent()) GTEST_SKIP() << "needs Xvfb, xdotool and dbus-daemon";
    test::TempDir scripts;
    const fs::path record = scripts / "locked";
    const fs::path locker = scripts / "lock.sh";
    test::writeText(locker, "#!/bin/sh\necho \"$@\" >> \"$1\"\n");
    ::chmod(locker.c_str(), 0755);
    Watcher w(/*twoHeads=*/true, "W_TIME=0\r\nPASSWORD=1\r\nLAST_TYPE=0\r\nLOCK_COMMAND=\"" + locker.string() + "\" \"" +
                                     record.string() + "\"\r\n");
    Settings(w.ctx.configFile).setLastAlbum("相册");  // the file is GB18030: written through the store
    test::writeBytes(w.ctx.albumDir / "相册.sc_", test::buildAlbum(test::smallAlbum()));
    ASSERT_TRUE(w.ready());
    w.start();

    ASSERT_TRUE(test::waitUntil([&] { return w.showing(); }, ms(scaled(80) + 15))) << w.log();
    const double shownAfter = w.seconds();
    EXPECT_GE(shownAfter, scaled(59)) << "not before a minute without input";
    std::printf("show after %.1f s without input\n", shownAfter);
    ASSERT_TRUE(test::waitUntil([&] { return w.state().count("last launch to windows"); }, ms(5)));
    const std::string windows = w.state()["last launch to windows"];
    std::printf("launch decision to windows: %s\n", windows.c_str());
    const std::string covered = w.state()["last launch to covers"];
    std::printf("launch decision to covers: %s\n", covered.c_str());
    EXPECT_NE(covered.find("on 2 screen(s)"), std::string::npos) << covered;

    // A second request during the show (as the tray or the control socket would send it).
    w.process->signal(SIGUSR1);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_TRUE(w.showing());
    EXPECT_EQ(w.launches(), 0) << "the show in progress is not counted yet; nothing else started";
    EXPECT_FALSE(fs::exists(record)) << "no lock while the show runs";

    // The user's first key ends the show; the lock comes then. (Not the space bar: once the show
    // plays, that one pauses it.)
    w.run("xdotool", {"key", "Escape"});
    ASSERT_TRUE(test::waitUntil([&] { return !w.showing(); }, ms(20))) << w.log();
    ASSERT_TRUE(test::waitUntil([&] { return fs::exists(record); }, ms(10))) << w.log();
    EXPECT_EQ(test::readText(record), record.string() + "\n");
    EXPECT_EQ(w.launches(), 1);
    // The idle clock starts again after the show: the next launch is a full minute away.
    EXPECT_GT(std::atoll(w.state()["next launch in"].c_str()), scaled(50) * 1000);
}

TEST(IdleProcessTest, MouseInhibitAndChannelHoldItBack) {
    if (!toolsPresent()) GTEST_SKIP() << "needs Xvfb, xdotool and dbus-daemon";
    // Nothing to show and no password: a launch is only counted, which is all these need.
    const std::string config = "W_TIME=0\r\nPASSWORD=0\r\nLAST_TYPE=0\r\n";
    Watcher mouse(false, config), inhibit(false, config), channel(false, config);
    ASSERT_TRUE(mouse.ready() && inhibit.ready() && channel.ready());
    mouse.start();
    inhibit.start();
    channel.start();
    // The inhibit needs the watcher's screensaver service on the bus.
    ASSERT_TRUE(test::waitUntil([&] { return mouse.launches() == 0 && inhibit.launches() == 0 && channel.launches() == 0; }, ms(20)))
        << inhibit.log();
    sleepSeconds(scaled(3));
    // Another program inhibits for 30 s, then lets go.
    Child holder(KALIMO_TOOL_BIN, {"idle", "inhibit", std::to_string(int(scaled(30)))}, inhibit.env());

    Settings channelSettings(channel.ctx.configFile);
    int step = 0;
    while (mouse.seconds() < scaled(75)) {
        // Relative moves on both axes every 5 s.
        if (step % 5 == 0) mouse.run("xdotool", {"mousemove_relative", "--", step % 10 ? "-7" : "7", step % 10 ? "-5" : "5"});
        // The channel window's heartbeat every 2 s until 40 s.
        if (step % 2 == 0 && channel.seconds() < scaled(40)) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
            channelSettings.setAppFlatRunTick(int(std::uint32_t(ms)));
        }
        sleepSeconds(scaled(1));
        ++step;
    }
    EXPECT_EQ(mouse.launches(), 0) << mouse.log();
    EXPECT_EQ(inhibit.launches(), 0) << inhibit.log();
    EXPECT_EQ(channel.launches(), 0) << channel.log();
    EXPECT_EQ(inhibit.state()["inhibited"], "no") << "the inhibit was released at 33 s";
    // Released at about 33 s: the launch comes a minute later. The channel's last beat was at 40 s.
    // (The limits have a few real seconds more, for a busy machine.)
    EXPECT_TRUE(test::waitUntil([&] { return inhibit.launches() == 1; }, ms(scaled(25) + 3))) << inhibit.log();
    EXPECT_TRUE(test::waitUntil([&] { return channel.launches() == 1; }, ms(scaled(45) + 3))) << channel.log();
    EXPECT_GE(inhibit.seconds(), scaled(92));
}


TEST(IdleProcessTest, CrashDuringAPasswordShowStillLocks) {
    if (!toolsPresent()) GTEST_SKIP() << "needs Xvfb, xdotool and dbus-daemon";
    test::TempDir scripts;
    const fs::path record = scripts / "locked";
    const fs::path locker = scripts / "lock.sh";
    test::writeText(locker, "#!/bin/sh\necho \"$@\" >> \"$1\"\n");
    ::chmod(locker.c_str(), 0755);
    Watcher w(false, "W_TIME=10\r\nPASSWORD=1\r\nLAST_TYPE=0\r\nLOCK_COMMAND=\"" + locker.string() + "\" \"" +
                         record.string() + "\"\r\n");
    Settings(w.ctx.configFile).setLastAlbum("相册");
    test::writeBytes(w.ctx.albumDir / "相册.sc_", test::buildAlbum(test::smallAlbum()));
    ASSERT_TRUE(w.ready());
    w.start();
    ASSERT_TRUE(test::waitUntil([&] { return w.launches() == 0; }, ms(30))) << w.log();
    w.process->signal(SIGUSR1);  // as the tray's "预览屏保"
    ASSERT_TRUE(test::waitUntil([&] { return w.state().count("last launch to windows"); }, ms(30))) << w.log();
    EXPECT_FALSE(fs::exists(record));
    w.process->signal(SIGKILL);  // the show's process dies with the show on screen
    EXPECT_TRUE(test::waitUntil([&] { return fs::exists(record); }, ms(15))) << "the guard locks when the show's process dies";
}

}  // namespace
}  // namespace kalimo
