// The launch's steps in order with a fake host: the lock comes first after a show, a guard is held
// through the show, a second request during a show changes nothing, the channel always starts.
#include "saver/SaverLauncher.h"

#include "core/Settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalimo {
namespace {

namespace fs = std::filesystem;

class FakeHost : public LaunchHost {
public:
    std::vector<std::string> log;
    int type = kSaverAlbum;
    bool password = false;
    bool locked = false;
    bool lockWorks = true;
    FlashState flash = FlashState::Available;
    SaverFileList files{{"无", "随机", "Spring"}, 2};
    bool present = true;
    SaverLauncher* launcher = nullptr;  // to send a second request from inside the show

    class Guard : public ArmedLockGuard {
    public:
        explicit Guard(std::vector<std::string>& log) : log_(log) {}
        void disarm() override { log_.push_back("disarm"); }

    private:
        std::vector<std::string>& log_;
    };

    void saveSettings() override { log.push_back("save"); }
    int saverType() override { return type; }
    bool lockOnResume() override { return password; }
    SaverFileList fileList() override { return files; }
    FlashState flashState() override { return flash; }
    bool sessionLocked() override { return locked; }
    std::uint32_t randomNumber() override { return 7; }
    bool fileExists(const fs::path&) override { return present; }
    fs::path albumDir() override { return "/a"; }
    fs::path flashDir() override { return "/f"; }
    void startShowMusic() override { log.push_back("music"); }
    bool startChannel() override {
        log.push_back("channel");
        return true;
    }
    std::unique_ptr<ArmedLockGuard> armLockGuard() override {
        log.push_back("guard");
        return std::make_unique<Guard>(log);
    }
    void runShow(LaunchAction kind, const fs::path& file, const std::function<void()>& closed) override {
        log.push_back(std::string(kind == LaunchAction::Album ? "album " : "flash ") + file.string());
        if (launcher) {
            const LaunchOutcome second = launcher->launch();
            log.push_back(second.decision.action == LaunchAction::Ignore ? "second ignored" : "second ran");
        }
        closed();
        log.push_back("engine down");
    }
    bool lock() override {
        log.push_back("lock");
        return lockWorks;
    }
    void lockFailed() override { log.push_back("lock failed"); }
};

TEST(SaverLauncherTest, StepsInOrder) {
    struct Case {
        const char* name;
        void (*set)(FakeHost&);
        std::vector<std::string> log;
    };
    const std::vector<Case> cases{
        {"album", [](FakeHost&) {}, {"save", "album /a/Spring.sc_", "engine down"}},
        {"album with password: lock before the engine goes, guard through the show",
         [](FakeHost& h) { h.password = true; },
         {"save", "guard", "album /a/Spring.sc_", "lock", "engine down", "disarm"}},
        {"flash", [](FakeHost& h) { h.type = kSaverFlash; }, {"save", "flash /f/Spring.swf", "engine down"}},
        {"flash before the probe answered: no lock", [](FakeHost& h) { h.type = kSaverFlash; h.flash = FlashState::Unknown; h.password = true; },
         {"save"}},
        {"flash without a player locks", [](FakeHost& h) { h.type = kSaverFlash; h.flash = FlashState::Missing; h.password = true; },
         {"save", "lock"}},
        {"channel whatever the list", [](FakeHost& h) { h.type = kSaverChannel; h.files = {}; h.password = true; },
         {"save", "music", "channel"}},
        {"missing file with password", [](FakeHost& h) { h.present = false; h.password = true; }, {"save", "lock"}},
        {"list on 无 without password", [](FakeHost& h) { h.files.current = 0; }, {"save"}},
        {"locked session: nothing", [](FakeHost& h) { h.locked = true; h.password = true; }, {}},
        {"lock that fails is reported", [](FakeHost& h) { h.present = false; h.password = true; h.lockWorks = false; },
         {"save", "lock", "lock failed"}},
    };
    for (const Case& c : cases) {
        FakeHost host;
        c.set(host);
        SaverLauncher launcher(host);
        launcher.launch();
        EXPECT_EQ(host.log, c.log) << c.name;
        EXPECT_FALSE(launcher.busy()) << c.name;
    }
}

TEST(SaverLauncherTest, SecondRequestDuringAShowIsIgnored) {
    FakeHost host;
    SaverLauncher launcher(host);
    host.launcher = &launcher;
    const LaunchOutcome out = launcher.launch();
    EXPECT_TRUE(out.shown);
    EXPECT_EQ(host.log, (std::vector<std::string>{"save", "album /a/Spring.sc_", "second ignored", "engine down"}));
    EXPECT_FALSE(launcher.busy());
}

}  // namespace
}  // namespace kalimo
