// The lock chain: which step locks, the LockedHint check, and failure reported as failure.
#include "saver/LockChain.h"

#include <gtest/gtest.h>

namespace kalimo {
namespace {

RunOutcome exited(int status) { return {true, true, status}; }
RunOutcome stillRunning() { return {true, false, -1}; }

TEST(LockChainTest, StepsInOrder) {
    struct Case {
        const char* name;
        std::string lockCommand;
        std::vector<std::pair<std::string, RunOutcome>> programs;
        bool dbus;
        std::optional<bool> hintBefore, hintAfterLock;
        bool locked;
        std::string method;
        std::vector<std::string> tried;
    };
    const std::vector<Case> cases{
        {"own command exits 0", "/usr/local/bin/mylock --now", {{"/usr/local/bin/mylock", exited(0)}}, false, {}, {},
         true, "LOCK_COMMAND", {"LOCK_COMMAND"}},
        {"own locker stays up", "xsecurelock", {{"xsecurelock", stillRunning()}}, false, {}, {}, true, "LOCK_COMMAND",
         {"LOCK_COMMAND"}},
        {"own command fails, loginctl locks", "mylock", {{"mylock", exited(1)}, {"loginctl", exited(0)}}, false, false,
         true, true, "loginctl", {"LOCK_COMMAND", "loginctl"}},
        // loginctl says yes while no locker listens: LockedHint stays false, so go on.
        {"loginctl claims, hint disagrees", "", {{"loginctl", exited(0)}, {"xdg-screensaver", exited(0)}}, false, false,
         false, false, "", {"loginctl", "xdg-screensaver", "org.freedesktop.ScreenSaver.Lock"}},
        {"only the D-Bus service", "", {}, true, {}, {}, true, "org.freedesktop.ScreenSaver.Lock",
         {"loginctl", "xdg-screensaver", "org.freedesktop.ScreenSaver.Lock"}},
        {"nothing at all", "", {}, false, {}, {}, false, "", {"loginctl", "xdg-screensaver", "org.freedesktop.ScreenSaver.Lock"}},
        {"unusable own command is skipped", "\"broken", {{"xdg-screensaver", exited(0)}}, false, {}, {}, true,
         "xdg-screensaver", {"LOCK_COMMAND", "loginctl", "xdg-screensaver"}},
    };
    for (const Case& c : cases) {
        FakeIdleSource session;
        session.programs = c.programs;
        session.dbusLockAnswers = c.dbus;
        session.hint = c.hintBefore;
        session.hintAfterLock = c.hintAfterLock;
        FakeClock clock;
        LockOptions options;
        options.lockCommand = c.lockCommand;
        const LockResult r = lockWorkstation(session, clock, options);
        EXPECT_EQ(r.locked, c.locked) << c.name;
        EXPECT_EQ(r.method, c.method) << c.name;
        EXPECT_EQ(r.tried, c.tried) << c.name;
    }
}

TEST(LockChainTest, OwnCommandGetsItsArgumentsUnchanged) {
    FakeIdleSource session;
    session.programs = {{"/opt/lock it", exited(0)}};
    FakeClock clock;
    LockOptions options;
    options.lockCommand = "\"/opt/lock it\" --msg \"gone; rm -rf /\"";
    ASSERT_TRUE(lockWorkstation(session, clock, options).locked);
    ASSERT_EQ(session.ran.size(), 1u);
    EXPECT_EQ(session.ran[0].args, (std::vector<std::string>{"--msg", "gone; rm -rf /"}));
}

TEST(LockChainTest, HintCheckWaitsOnlyAsLongAsAllowed) {
    FakeIdleSource session;
    session.programs = {{"loginctl", exited(0)}};
    session.hint = false;
    FakeClock clock(0);
    LockOptions options;
    options.hintWaitMs = 2000;
    lockWorkstation(session, clock, options);
    // Three steps that could claim success, only loginctl did: one wait of about 2 s.
    EXPECT_GE(clock.nowMs(), 2000);
    EXPECT_LE(clock.nowMs(), 2200);
}

}  // namespace
}  // namespace kalimo
