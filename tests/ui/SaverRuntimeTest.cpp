// The idle runtime with a fake session and a fake clock: what a tick reads from the configuration
// and does, the channel launch, one launch at a time, and a lock that fails said as such.
#include "ui/SaverRuntime.h"

#include "core/Settings.h"
#include "core/Startup.h"
#include "support/TempDir.h"
#include "support/Application.h"

#include <QApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace kalimo {
namespace {

struct RuntimeFixture {
    test::TempDir dir;
    AppContext ctx;
    FakeIdleSource session;
    RecordingProcess process;
    FakeClock clock{5'000'000};
    std::shared_ptr<MusicControl> music = std::make_shared<MusicControl>();
    ShowSession show;
    std::vector<std::string> messages;
    std::unique_ptr<SaverRuntime> runtime;

    explicit RuntimeFixture(const std::string& config) {
        test::application<QApplication>();
        setPaths(ctx, dir.path());
        createDataDirectories(ctx);
        test::writeText(ctx.configFile, "[CONFIG]\r\n" + config);
        SaverRuntimeOptions o;
        o.context = &ctx;
        o.music = music;
        o.showSession = &show;
        o.session = &session;
        o.process = &process;
        o.clock = &clock;
        o.showMessage = [this](const std::string& m) { messages.push_back(m); };
        runtime = std::make_unique<SaverRuntime>(o);
    }
    Settings settings() { return Settings(ctx.configFile); }
};

TEST(SaverRuntimeTest, TickTakesTheChannelExitAndSwitchesThePlatformSaverOff) {
    RuntimeFixture f("W_TIME=10\r\nAppFlatExitStatus=9\r\nEXIT_MUSIC_CLOSE=1\r\n");
    f.runtime->tick();
    EXPECT_FALSE(f.settings().appFlatExited());
    EXPECT_EQ(f.music->pendingRequest(), MusicCommand::Stop);
    f.clock.advance(27000);
    f.runtime->tick();
    EXPECT_EQ(f.session.suppressions, 0);
    f.clock.advance(1000);
    f.runtime->tick();
    EXPECT_EQ(f.session.suppressions, 1);
}

TEST(SaverRuntimeTest, ChannelLaunchesOnceWhateverTheList) {
    RuntimeFixture f("W_TIME=0\r\nLAST_TYPE=2\r\nMUSIC=0\r\n");
    f.clock.advance(61000);
    f.runtime->tick();
    f.runtime->requestLaunch();  // while the idle launch is pending: nothing more
    test::pump(100);
    ASSERT_EQ(f.process.calls.size(), 1u);
    EXPECT_EQ(f.process.calls[0].kind, "self");
    EXPECT_EQ(f.process.calls[0].args, std::vector<std::string>{" ,-AppFlat"});
    EXPECT_EQ(f.music->pendingRequest(), MusicCommand::Stop) << "MUSIC=0 stops the music for a channel show";
    // The idle clock restarted with the launch.
    EXPECT_NE(f.runtime->stateText().find("idleSince: 0 ms ago"), std::string::npos) << f.runtime->stateText();
}

TEST(SaverRuntimeTest, NothingToShowLocksAndAFailedLockIsSaid) {
    RuntimeFixture f("W_TIME=0\r\nPASSWORD=1\r\nLAST_TYPE=0\r\nLOCK_COMMAND=/bin/true\r\n");
    f.session.programs = {{"/bin/true", RunOutcome{true, true, 0}}};
    f.runtime->requestLaunch();
    test::pump(100);
    ASSERT_EQ(f.session.ran.size(), 1u);
    EXPECT_EQ(f.session.ran[0].program, "/bin/true");
    EXPECT_TRUE(f.messages.empty());

    f.session.programs.clear();
    EXPECT_FALSE(f.runtime->lockWorkstationNow());
    EXPECT_EQ(f.messages, std::vector<std::string>{"锁定工作站失败!"});
}

TEST(SaverRuntimeTest, FolderListsTheFilesOfItsType) {
    test::TempDir dir;
    test::writeText(dir / "b.sc_", "x");
    test::writeText(dir / "a.SC_", "x");
    test::writeText(dir / "c.swf", "x");
    const SaverFileList list = folderFileList(dir.path(), ".sc_", "b");
    EXPECT_EQ(list.entries, (std::vector<std::string>{"无", "随机", "a", "b"}));
    EXPECT_EQ(list.currentText(), "b");
    EXPECT_EQ(folderFileList(dir.path(), ".sc_", "").currentText(), "无");
    EXPECT_EQ(folderFileList(dir / "missing", ".sc_", "b").entries.size(), 2u);
}

}  // namespace
}  // namespace kalimo
