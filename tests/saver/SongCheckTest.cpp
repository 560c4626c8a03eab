// The song check in its own process: good and bad files, the exchange files, a check process that
// hangs, and the MP3 probe.

#include "saver/SongCheck.h"

#include "core/ConfigStore.h"
#include "platform/SystemProcess.h"
#include "platform/audio/SdlMpg123Audio.h"
#include "saver/Mp3Fixtures.h"
#include "saver/Mp3Probe.h"

#include <gtest/gtest.h>

#include <chrono>

namespace kalimo {
namespace {
using namespace std::chrono_literals;
using test::TempDir;

int checkFlag(const std::filesystem::path& file) { return ConfigStore(file).readInt("CHECK", "Check_Flag", -1); }

TEST(SongCheck, RoleAnswersInTheExchangeFileOfItsNumber) {
    TempDir dir;
    auto good = test::makeMp3(dir.path(), "good.mp3", {.seconds = 1.0});
    test::writeText(dir / "text.mp3", "not a song at all, just text that is long enough to look like one");
    struct Case {
        std::filesystem::path song;
        int number;
        const char* file;
        int flag;
    } cases[] = {
        {good, 2, "TmpCheck2.tmp", 2},
        {good, 0, "TmpCheck1.tmp", 2},
        {good, 7, "TmpCheck1.tmp", 2},
        // A file the audio service cannot open did not start playing.
        {dir / "text.mp3", 2, "TmpCheck2.tmp", 3},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(dir / "TmpCheck1.tmp");
        std::filesystem::remove(dir / "TmpCheck2.tmp");
        EXPECT_EQ(runMusicCheckRole(dir.path(), c.song.string(), c.number, &platform::makeSystemAudio), 0);
        EXPECT_EQ(checkFlag(dir / c.file), c.flag) << c.song << " " << c.number;
    }
    // Nothing to check: the role ends at once and the requester will time out.
    auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(runMusicCheckRole(dir.path(), (dir / "missing.mp3").string(), 2, &platform::makeSystemAudio), 0);
    EXPECT_EQ(runMusicCheckRole(dir.path(), "", 2, &platform::makeSystemAudio), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
}

TEST(SongCheck, ArgumentCarriesCommasAsStars) {
    EXPECT_EQ(musicCheckArgument("/m/a,b.mp3", 2), ",-MusicCheck,/m/a*b.mp3,2");
    EXPECT_EQ(musicCheckArgument("/m/c d.mp3", 0), ",-MusicCheck,/m/c d.mp3,0");
}

class SongCheckProcess : public ::testing::Test {
protected:
    TempDir dir;
    platform::SystemProcess process{KALIMO_BIN};
    void SetUp() override { ::setenv("KALIMO_HOME", dir.path().c_str(), 1); }
    void TearDown() override {
        ::unsetenv("KALIMO_HOME");
        ::unsetenv("KALIMO_TEST_CHECK_HANG");
        ::unsetenv("KALIMO_TEST_CHECK_START_DELAY_MS");
    }
    SongCheckRequest request(int number = 2) {
        return {dir.path(), &process, number, 3000ms};
    }
};

TEST_F(SongCheckProcess, GoodAndBadSongs) {
    auto good = test::makeMp3(dir.path(), "good, with comma.mp3", {.seconds = 1.0});
    test::writeText(dir / "bad.mp3", std::string(5000, 'x'));
    EXPECT_TRUE(checkSongPlayable(good, request()));
    EXPECT_FALSE(std::filesystem::exists(dir / "TmpCheck2.tmp"));  // removed once answered
    EXPECT_TRUE(checkSongPlayable(good, request(1)));
    EXPECT_FALSE(checkSongPlayable(dir / "bad.mp3", request()));
    auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(checkSongPlayable(dir / "missing.mp3", request()));
    platform::SystemProcess noProgram(dir / "no-such-program");
    auto request2 = request();
    request2.process = &noProgram;
    EXPECT_FALSE(checkSongPlayable(good, request2));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
}

TEST_F(SongCheckProcess, AHangingCheckTimesOutWithoutHurtingTheCaller) {
    auto good = test::makeMp3(dir.path(), "good.mp3", {.seconds = 1.0});
    ::setenv("KALIMO_TEST_CHECK_HANG", "1", 1);
    auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(checkSongPlayable(good, request()));
    auto waited = std::chrono::steady_clock::now() - before;
    // The check process gives up by itself 3000 ms after it began and says so.
    EXPECT_GE(waited, 3000ms);
    EXPECT_LT(waited, 3000ms + request().startLimit);
    EXPECT_FALSE(std::filesystem::exists(dir / "TmpCheck2.tmp"));  // answered: removed
}

TEST_F(SongCheckProcess, ASlowStartDoesNotCountAgainstTheSong) {
    auto good = test::makeMp3(dir.path(), "good.mp3", {.seconds = 1.0});
    // The check process takes longer to come up than the song is allowed to take.
    ::setenv("KALIMO_TEST_CHECK_START_DELAY_MS", "3500", 1);
    EXPECT_TRUE(checkSongPlayable(good, request()));
    ::unsetenv("KALIMO_TEST_CHECK_START_DELAY_MS");
    // One that never comes up is still bounded.
    auto quick = request();
    quick.startLimit = 1000ms;
    ::setenv("KALIMO_TEST_CHECK_START_DELAY_MS", "3000", 1);
    auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(checkSongPlayable(good, quick));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2500ms);
    ::unsetenv("KALIMO_TEST_CHECK_START_DELAY_MS");
}

TEST(SongCheck, StartsTheCheckRoleAndEndsAProcessThatNeverAnswers) {
    TempDir dir;
    auto song = test::makeMp3(dir.path(), "a,b.mp3", {.seconds = 0.2});
    RecordingProcess process;
    // Never even says it has begun: the start limit ends the wait.
    EXPECT_FALSE(checkSongPlayable(song, {dir.path(), &process, 2, 60ms, 60ms}));
    ASSERT_EQ(process.calls.size(), 2u);
    EXPECT_EQ(process.calls[0].kind, "self");
    EXPECT_EQ(process.calls[0].args, std::vector<std::string>{musicCheckArgument(song.string(), 2)});
    EXPECT_EQ(process.calls[1].kind, "end");
    EXPECT_EQ(process.calls[1].args, (std::vector<std::string>{"4242", "6060"}));

    process.calls.clear();
    process.succeed = false;
    EXPECT_FALSE(checkSongPlayable(song, {dir.path(), &process, 2, 60ms, 60ms}));
    EXPECT_EQ(process.calls.size(), 1u);  // nothing started, nothing to end
    EXPECT_FALSE(checkSongPlayable(song, {dir.path(), nullptr, 2, 60ms}));
}

TEST(Mp3Probe, DecidesWhetherMp3CanBePlayed) {
    TempDir dir;
    MusicControl control;
    auto audio = platform::makeSystemAudio();
    // Without the probe song MP3 is assumed to work.
    control.mp3Available = false;
    auto result = runMp3Probe(dir.path(), *audio, control);
    EXPECT_TRUE(result.available);
    EXPECT_FALSE(result.probed);
    EXPECT_TRUE(control.mp3Available);

    auto song = test::makeMp3(dir.path(), "probe.mp3", {.seconds = 0.5});
    std::filesystem::rename(song, dir / "David.ta_");
    result = runMp3Probe(dir.path(), *audio, control);
    EXPECT_TRUE(result.probed);
    EXPECT_TRUE(result.available) << (result.messages.empty() ? "" : result.messages[0]);
    EXPECT_TRUE(control.mp3Available);

    test::writeText(dir / "David.ta_", "damaged probe song");
    result = runMp3Probe(dir.path(), *audio, control);
    EXPECT_FALSE(result.available);
    EXPECT_FALSE(control.mp3Available);
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_EQ(result.messages[0].rfind("系统音频设备不支持MCI功能播放MP3 !\n", 0), 0u) << result.messages[0];

    // The copies are gone; only the probe song stays.
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"David.ta_"});
}

}  // namespace
}  // namespace kalimo
