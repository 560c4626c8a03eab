// Check passes over the playlist file (one song per pass, dropped records, interruptions) and the
// task worker's liveness time stamp.

#include "saver/CTaskThread.h"

#include "core/ConfigStore.h"
#include "saver/PlaylistFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>

namespace kalimo {
namespace {
using namespace std::chrono_literals;
using test::TempDir;

class CheckPassTest : public ::testing::Test {
protected:
    TempDir dir;
    std::shared_ptr<MusicControl> control = std::make_shared<MusicControl>();
    std::vector<std::string> checkedSongs;
    std::set<std::string> playable;

    std::string song(const std::string& name) {
        test::writeText(dir / name, "x");
        return (dir / name).string();
    }
    TaskWorkerSetup setup() {
        TaskWorkerSetup s;
        s.control = control;
        s.quitFlag = std::make_shared<std::atomic<int>>(0);
        s.playlistFile = dir / "msc.xl";
        s.configFile = dir / "cfty.xl";
        s.measureLength = [](const std::filesystem::path&) { return std::uint32_t(187'400); };
        s.checkSong = [this](const std::filesystem::path& p) {
            checkedSongs.push_back(p.filename().string());
            return playable.count(p.filename().string()) > 0;
        };
        return s;
    }
    PlaylistFile file() { return PlaylistFile(dir / "msc.xl"); }
};

TEST_F(CheckPassTest, OneSongPerPassUntilNoneIsLeft) {
    auto a = song("a.mp3"), b = song("b.mp3"), c = song("c.mp3"), d = song("d.mp3"), e = song("e.mp3");
    playable = {"a.mp3"};
    ASSERT_TRUE(file().write({{a, "", "0"},
                              {(dir / "gone.mp3").string(), "", "0"},
                              {b, "", "0"},
                              {c, "3:00", "1"},
                              {d, "-:- ", "2"},
                              {e, "1:00", "7"}}));
    control->checkState = CheckState::Requested;

    EXPECT_EQ(runCheckPass(setup()), CheckPassResult::Checked);
    EXPECT_EQ(checkedSongs, std::vector<std::string>{"a.mp3"});
    EXPECT_EQ(control->checkState, CheckState::Requested);  // the next pass checks the next song
    EXPECT_EQ(control->playlistUpdated, 1);
    // The missing song's record is dropped; one with an odd flag goes back to "not examined".
    EXPECT_EQ(file().read(), (std::vector<PlaylistRecord>{
                                 {a, "3:07", "1"}, {b, "", "0"}, {c, "3:00", "1"}, {d, "-:- ", "2"}, {e, "1:00", "0"}}));

    control->playlistUpdated = 0;
    EXPECT_EQ(runCheckPass(setup()), CheckPassResult::Checked);
    EXPECT_EQ(checkedSongs, (std::vector<std::string>{"a.mp3", "b.mp3"}));
    EXPECT_EQ(file().read()[1], (PlaylistRecord{b, "-:- ", "2"}));

    // Nothing unmeasured is left: the pass ends the requests and leaves the file alone.
    auto stored = test::readBytes(dir / "msc.xl");
    control->playlistUpdated = 0;
    EXPECT_EQ(runCheckPass(setup()), CheckPassResult::Empty);
    EXPECT_EQ(control->checkState, CheckState::Idle);
    EXPECT_EQ(control->playlistUpdated, 0);
    EXPECT_EQ(test::readBytes(dir / "msc.xl"), stored);
    EXPECT_EQ(checkedSongs.size(), 2u);
}

TEST_F(CheckPassTest, EmptyOrAbsentListHasNothingToCheck) {
    control->checkState = CheckState::Requested;
    EXPECT_EQ(runCheckPass(setup()), CheckPassResult::Empty);
    EXPECT_FALSE(std::filesystem::exists(dir / "msc.xl"));
    // A list that begins with '*' reads as empty.
    ASSERT_TRUE(file().writeText("*" + song("a.mp3") + ",,0*"));
    EXPECT_EQ(runCheckPass(setup()), CheckPassResult::Empty);
    EXPECT_TRUE(checkedSongs.empty());
}

TEST_F(CheckPassTest, ChangesMadeDuringACheckSurviveIt) {
    auto a = song("a.mp3"), b = song("b.mp3"), c = song("c.mp3");
    playable = {"a.mp3"};
    ASSERT_TRUE(file().write({{a, "", "0"}, {b, "2:00", "1"}, {c, "", "0"}}));
    auto s = setup();
    s.checkSong = [&](const std::filesystem::path&) {
        // The page moves c to the top and deletes b while the check process runs.
        EXPECT_TRUE(file().write({{c, "", "0"}, {a, "", "0"}}));
        return true;
    };
    control->checkState = CheckState::Requested;
    EXPECT_EQ(runCheckPass(s), CheckPassResult::Checked);
    EXPECT_EQ(file().read(), (std::vector<PlaylistRecord>{{c, "", "0"}, {a, "3:07", "1"}}));

    // The checked song was deleted meanwhile: its result goes nowhere.
    ASSERT_TRUE(file().write({{b, "", "0"}, {c, "", "0"}}));
    s.checkSong = [&](const std::filesystem::path&) {
        EXPECT_TRUE(file().write({{c, "", "0"}}));
        return true;
    };
    EXPECT_EQ(runCheckPass(s), CheckPassResult::Checked);
    EXPECT_EQ(file().read(), (std::vector<PlaylistRecord>{{c, "", "0"}}));
}

TEST_F(CheckPassTest, AnInterruptedPassWritesNothing) {
    auto a = song("a.mp3"), b = song("b.mp3");
    ASSERT_TRUE(file().write({{a, "", "0"}, {(dir / "gone.mp3").string(), "", "0"}, {b, "", "0"}}));
    auto stored = test::readBytes(dir / "msc.xl");
    struct Case {
        CheckState during;
        const char* what;
    } cases[] = {{CheckState::Requested, "a new request starts over"}, {CheckState::Idle, "a cancel"}};
    for (const auto& c : cases) {
        auto s = setup();
        s.checkSong = [&](const std::filesystem::path&) {
            control->checkState = c.during;  // comes in while the song is being checked
            return true;
        };
        EXPECT_EQ(runCheckPass(s), CheckPassResult::Abandoned) << c.what;
        EXPECT_EQ(test::readBytes(dir / "msc.xl"), stored) << c.what;
        EXPECT_EQ(control->checkState, c.during) << c.what;
        EXPECT_EQ(control->playlistUpdated, 0) << c.what;
    }
}

TEST_F(CheckPassTest, TaskWorkerChecksTheWholeListAndBeats) {
    std::vector<PlaylistRecord> records;
    for (int i = 0; i < 5; ++i) {
        auto name = "s" + std::to_string(i) + ".mp3";
        records.push_back({song(name), "", "0"});
        if (i % 2 == 0) playable.insert(name);
    }
    ASSERT_TRUE(file().write(records));
    CTaskThread worker(setup());
    ASSERT_TRUE(worker.start());
    control->checkState = CheckState::Requested;
    auto end = std::chrono::steady_clock::now() + 5s;
    while (control->checkState != CheckState::Idle && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(control->checkState, CheckState::Idle);
    auto now = file().read();
    ASSERT_EQ(now.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(now[std::size_t(i)].flag, i % 2 == 0 ? "1" : "2") << i;
    std::string stamp = ConfigStore(dir / "cfty.xl").readString("CONFIG", "UPDATE_TIME");
    EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << stamp;
}

}  // namespace
}  // namespace kalimo
