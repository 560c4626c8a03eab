// The music worker: song choice, the command mailbox, song ends and seeks, the album song, and the
// watchdog's replacement of a stuck worker. Played on the fake audio service (lengths as text).

#include "saver/CMusicThread.h"
#include "saver/FakeAudio.h"

#include "support/TempDir.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <functional>

namespace kalimo {
namespace {
using namespace std::chrono_literals;
using test::FakeAudioLog;

TEST(MusicChoice, InOrderAndPrevious) {
    const std::vector<std::string> list{"a", "b", "c"};
    struct Case {
        const char* current;
        int next, previous;
    } cases[] = {{"a", 1, 2}, {"b", 2, 0}, {"c", 0, 1}, {"x", 0, 0}, {"", 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(nextIndexInOrder(list, c.current), c.next) << c.current;
        EXPECT_EQ(previousIndex(list, c.current), c.previous) << c.current;
    }
    // The first match counts when a path is listed twice; paths compare exactly.
    EXPECT_EQ(nextIndexInOrder({"a", "b", "a", "c"}, "a"), 1);
    EXPECT_EQ(nextIndexInOrder(list, "A"), 0);
    // Missing songs are passed over; when all are missing nothing can play.
    EXPECT_EQ(nextIndexInOrder(list, "a", {"b"}), 2);
    EXPECT_EQ(nextIndexInOrder(list, "b", {"c", "a"}), 1);
    EXPECT_EQ(nextIndexInOrder(list, "a", {"a", "b", "c"}), -1);
    EXPECT_EQ(nextIndexInOrder({}, "a"), -1);
    EXPECT_EQ(previousIndex({}, "a"), -1);
}

TEST(MusicChoice, RandomWithoutRepeats) {
    for (std::size_t n : {2u, 3u, 10u, 20u, 57u}) {
        std::vector<std::string> list;
        for (std::size_t i = 0; i < n; ++i) list.push_back("song" + std::to_string(i));
        // The history is cleared once h + h/10 >= n: that many picks come without a repeat.
        std::size_t distinctRun = 0;
        while (distinctRun + distinctRun / 10 < n) ++distinctRun;
        MusicRandom random(1234);
        std::vector<std::string> history;
        for (int round = 0; round < 3; ++round) {
            std::set<int> seen;
            for (std::size_t k = 0; k < distinctRun; ++k) {
                int index = nextIndexAtRandom(list, history, random);
                ASSERT_GE(index, 0);
                ASSERT_LT(std::size_t(index), n);
                EXPECT_TRUE(seen.insert(index).second) << "repeat within a round, n=" << n;
                history.push_back(list[std::size_t(index)]);
            }
        }
    }
    MusicRandom random(7);
    std::vector<std::string> history;
    // One song: always index 0.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(nextIndexAtRandom({"only"}, history, random), 0);
        history.push_back("only");
    }
    // A list that holds a song twice cannot make the choice draw for ever.
    history = {"a", "b"};
    int index = nextIndexAtRandom({"a", "a", "b"}, history, random);
    EXPECT_GE(index, 0);
    // Missing songs are never chosen.
    history.clear();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(nextIndexAtRandom({"a", "b", "c"}, history, random, {"a", "c"}), 1);
}

class MusicWorkerTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::shared_ptr<FakeAudioLog> log = std::make_shared<FakeAudioLog>();
    std::shared_ptr<MusicControl> control = std::make_shared<MusicControl>();
    std::shared_ptr<std::atomic<int>> quit = std::make_shared<std::atomic<int>>(0);
    // The clock of workers turned by hand: it moves only by the worker's own sleeps, and the fake
    // device's position follows it.
    FakeClock clock;

    // A worker on its own thread, on the real clock.
    MusicWorkerSetup setup() {
        return {control, quit, dir / "TempAlbumMp3.mp3", test::fakeAudioFactory(log)};
    }
    // A worker turned by the test, on the fake clock.
    CMusicThread turnedWorker() {
        return CMusicThread({control, quit, dir / "TempAlbumMp3.mp3", test::fakeAudioFactory(log, clock), &clock});
    }
    std::string song(const std::string& name, std::uint32_t lengthMs) {
        test::writeText(dir / name, std::to_string(lengthMs));
        return (dir / name).string();
    }
    // Turns the worker until `done`; false when it left or did not get there in `turns` turns.
    static bool turnUntil(CMusicThread& worker, const std::function<bool()>& done, int turns = 2000) {
        for (int i = 0; i < turns; ++i) {
            if (done()) return true;
            if (!worker.turn()) return false;
        }
        return done();
    }
    bool turnUntilState(CMusicThread& worker, MusicCommand c) {
        return turnUntil(worker, [&] { return control->state == c; });
    }
    bool turnUntilSong(CMusicThread& worker, const std::string& path) {
        return turnUntil(worker, [&] { return control->currentSong() == path && control->state == MusicCommand::Playing; });
    }
    bool waitForSong(const std::string& path) {
        return test::waitUntil([&] { return control->currentSong() == path && control->state == MusicCommand::Playing; }, 10000);
    }
    std::vector<std::string> callsOf(int slot) {
        std::vector<std::string> mine;
        for (const auto& c : log->snapshot())
            if (c.rfind("#" + std::to_string(slot) + " ", 0) == 0) mine.push_back(c.substr(c.find(' ') + 1));
        return mine;
    }
};

TEST_F(MusicWorkerTest, PlaysTheListInOrderAndWrapsAround) {
    control->setPlaylist({song("a.mp3", 300), song("b.mp3", 300), song("c.mp3", 300)});
    CMusicThread worker = turnedWorker();
    control->request(MusicCommand::Start);
    ASSERT_TRUE(turnUntil(worker, [&] { return control->songsStarted >= 4; }));
    EXPECT_EQ(log->opened(), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3", "a.mp3"}));
    // Every song plays from 100 ms to its end; the title is the file name without ".mp3".
    auto calls = callsOf(1);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "play 100 300"), calls.end());
    EXPECT_EQ(control->title(), "a");
    EXPECT_EQ(control->artist(), "");
    EXPECT_EQ(control->lengthMs, 300u);
}

TEST_F(MusicWorkerTest, PreviousAndNextFollowTheList) {
    auto a = song("a.mp3", 60000), b = song("b.mp3", 60000), c = song("c.mp3", 60000);
    control->setPlaylist({a, b, c});
    CMusicThread worker = turnedWorker();
    control->setCurrentSong(a);
    control->request(MusicCommand::Start);
    ASSERT_TRUE(turnUntilSong(worker, a));
    control->request(MusicCommand::Previous);  // from the first to the last
    ASSERT_TRUE(turnUntilSong(worker, c));
    control->request(MusicCommand::Next);  // from the last to the first
    ASSERT_TRUE(turnUntilSong(worker, a));
    control->request(MusicCommand::Next);
    ASSERT_TRUE(turnUntilSong(worker, b));
    EXPECT_EQ(control->playState, PlayState::Playing);
}

TEST_F(MusicWorkerTest, PauseHoldsAndStartResumesWhereItWas) {
    auto a = song("a.mp3", 60000);
    control->setPlaylist({a});
    CMusicThread worker = turnedWorker();
    control->request(MusicCommand::Start);
    ASSERT_TRUE(turnUntilSong(worker, a));
    const std::int64_t playFrom = clock.nowMs();
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(worker.turn());  // 300 ms of the song
    control->request(MusicCommand::Pause);
    ASSERT_TRUE(turnUntilState(worker, MusicCommand::Paused));
    EXPECT_EQ(control->playState, PlayState::Paused);
    const std::int64_t pausedAt = clock.nowMs();
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(worker.turn());  // 200 ms held
    control->request(MusicCommand::Start);
    ASSERT_TRUE(turnUntilState(worker, MusicCommand::Playing));
    // The song is not reopened: the same device plays on from where it was paused, the first
    // 100 ms and the time it played before the pause, not the time it was held.
    EXPECT_EQ(log->opened().size(), 1u);
    auto calls = callsOf(1);
    auto last = calls.back();
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->rfind("play ", 0) == 0) {
            last = *it;
            break;
        }
    unsigned from = 0, to = 0;
    ASSERT_EQ(std::sscanf(last.c_str(), "play %u %u", &from, &to), 2) << last;
    EXPECT_EQ(from, 100u + unsigned(pausedAt - playFrom));
    EXPECT_GE(from, 400u);
    EXPECT_EQ(to, 60000u);

    control->volume = 300;
    ASSERT_TRUE(turnUntil(worker, [&] {
        auto calls = callsOf(1);
        return std::find(calls.begin(), calls.end(), "volume 300") != calls.end();
    }));
    control->request(MusicCommand::Stop);
    ASSERT_TRUE(turnUntilState(worker, MusicCommand::Idle));
    EXPECT_EQ(control->playState, PlayState::Stopped);
    EXPECT_EQ(callsOf(1).back(), "close");
}

TEST_F(MusicWorkerTest, SeekAtOrPastTheEndEndsTheSong) {
    auto a = song("a.mp3", 60000), b = song("b.mp3", 60000);
    control->setPlaylist({a, b});
    CMusicThread worker = turnedWorker();
    control->request(MusicCommand::Start);
    ASSERT_TRUE(turnUntilSong(worker, a));
    control->seekMs = 30000;
    ASSERT_TRUE(worker.turn());
    EXPECT_EQ(control->seekMs, -1);
    EXPECT_EQ(control->positionMs, 30000u);  // the device's clock has not moved since the seek
    ASSERT_TRUE(worker.turn());
    EXPECT_EQ(control->positionMs, 30050u);
    control->seekMs = 60000;
    ASSERT_TRUE(turnUntilSong(worker, b));
    EXPECT_EQ(control->songsFinished, 1u);
}

TEST_F(MusicWorkerTest, TheAlbumSongRepeatsFromItsStart) {
    song("TempAlbumMp3.mp3", 60000);
    control->setPlaylist({song("a.mp3", 60000)});
    CMusicThread worker = turnedWorker();
    control->albumMusicActive = true;
    control->request(MusicCommand::Start);
    ASSERT_TRUE(turnUntilSong(worker, (dir / "TempAlbumMp3.mp3").string()));
    control->seekMs = 70000;
    ASSERT_TRUE(turnUntil(worker, [&] { return control->songsStarted == 2; }));
    EXPECT_EQ(log->opened(), (std::vector<std::string>{"TempAlbumMp3.mp3", "TempAlbumMp3.mp3"}));
    const auto calls = callsOf(1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "play 100 60000"), 2);
}

TEST_F(MusicWorkerTest, RandomModeWithOneSongPlaysItAgainAndAgain) {
    auto a = song("a.mp3", 150);
    control->setPlaylist({a});
    control->randomOrder = true;
    CMusicThread worker = turnedWorker();
    control->request(MusicCommand::Start);
    ASSERT_TRUE(turnUntil(worker, [&] { return control->songsStarted >= 3; }));
    EXPECT_EQ(log->opened(), (std::vector<std::string>{"a.mp3", "a.mp3", "a.mp3"}));
}

TEST_F(MusicWorkerTest, MissingAndBrokenSongs) {
    // A missing song in the list is passed over, a broken one counts as over at once.
    auto a = song("a.mp3", 200), broken = song("broken.mp3", 0), c = song("c.mp3", 60000);
    control->setPlaylist({a, (dir / "gone.mp3").string(), broken, c});
    CMusicThread worker = turnedWorker();
    control->request(MusicCommand::Start);
    ASSERT_TRUE(turnUntilSong(worker, c));
    EXPECT_EQ(log->opened(), (std::vector<std::string>{"a.mp3", "broken.mp3", "c.mp3"}));

    // A requested song that is missing stops the player and clears the request.
    control->setCurrentSong((dir / "gone.mp3").string());
    control->request(MusicCommand::Start);
    ASSERT_TRUE(turnUntilState(worker, MusicCommand::Idle));
    EXPECT_EQ(control->currentSong(), "");
    EXPECT_EQ(control->playState, PlayState::Stopped);

    // A list whose songs have all gone stops instead of searching for ever.
    control->setPlaylist({(dir / "gone.mp3").string(), (dir / "gone2.mp3").string()});
    control->request(MusicCommand::Next);
    ASSERT_TRUE(turnUntilState(worker, MusicCommand::Idle));
    EXPECT_EQ(control->playState, PlayState::Stopped);
}

TEST_F(MusicWorkerTest, StartWithoutMp3SupportOrSongsDoesNothing) {
    control->setPlaylist({song("a.mp3", 1000)});
    control->mp3Available = false;
    CMusicThread worker = turnedWorker();
    control->request(MusicCommand::Start);
    ASSERT_TRUE(worker.turn());
    EXPECT_EQ(control->state, MusicCommand::Idle);
    control->mp3Available = true;
    control->setPlaylist({});
    control->request(MusicCommand::Start);
    ASSERT_TRUE(worker.turn());
    EXPECT_EQ(control->state, MusicCommand::Idle);
    EXPECT_TRUE(log->opened().empty());
}

TEST_F(MusicWorkerTest, WatchdogReplacesAStuckWorkerThatThenKeepsOff) {
    auto a = song("a.mp3", 60000), b = song("b.mp3", 60000);
    control->setPlaylist({a, b});
    MusicWorkerHost host(setup());
    ASSERT_TRUE(host.start());
    std::uint64_t first = host.musicWorker()->generation();
    log->hangInOpen = true;
    control->request(MusicCommand::Start);
    ASSERT_TRUE(test::waitUntil([&] { return log->opened().size() == 1; }, 10000));
    std::uint32_t beat = control->heartbeat;
    EXPECT_FALSE(host.watchdogTick(beat + 10'000));  // not yet stale
    ASSERT_TRUE(host.watchdogTick(beat + 10'001));
    EXPECT_NE(host.musicWorker()->generation(), first);
    EXPECT_EQ(control->pendingRequest(), MusicCommand::Next);
    log->hangInOpen = false;
    // The new worker moves on to the next song; the old one wakes up and leaves quietly.
    ASSERT_TRUE(waitForSong(b));
    // The old worker's last act is to close its device as it leaves.
    ASSERT_TRUE(test::waitUntil([&] { return callsOf(1).size() >= 2; }, 10000));
    auto old = callsOf(1);
    EXPECT_EQ(old.front(), "open a.mp3");
    for (std::size_t i = 1; i < old.size(); ++i) EXPECT_EQ(old[i], "close") << "stale worker acted: " << old[i];
    EXPECT_EQ(control->currentSong(), b);
    EXPECT_EQ(control->state, MusicCommand::Playing);
}

// A clock that stands still unless the worker sleeps, and lets a test act inside a sleep.
struct SteppedClock final : Clock {
    FakeClock time;
    std::function<void(int ms)> duringSleep;
    std::int64_t nowMs() const override { return time.nowMs(); }
    void sleepMs(int ms) override {
        time.sleepMs(ms);
        if (duringSleep) duringSleep(ms);
    }
};

TEST_F(MusicWorkerTest, AStopSentWhileASongStartsIsNotLost) {
    // The show ends while the worker is still starting the song it was asked for: the worker's
    // "now playing" must not swallow the Stop, or the music would play on after the show.
    auto a = song("a.mp3", 60000);
    control->setPlaylist({a});
    SteppedClock clock;
    auto s = setup();
    s.clock = &clock;
    CMusicThread worker(s);
    control->request(MusicCommand::Start);
    clock.duringSleep = [&](int ms) {
        if (ms == 10) control->request(MusicCommand::Stop);  // the pause before the song opens
    };
    ASSERT_TRUE(worker.turn());
    clock.duringSleep = nullptr;
    EXPECT_EQ(log->opened(), std::vector<std::string>{"a.mp3"});
    EXPECT_EQ(control->pendingRequest(), MusicCommand::Stop);
    ASSERT_TRUE(worker.turn());
    EXPECT_EQ(control->state, MusicCommand::Idle);
    EXPECT_EQ(control->playState, PlayState::Stopped);
    EXPECT_EQ(callsOf(1).back(), "close");
    // Every turn waited 50 ms on the worker's clock, not on the wall.
    EXPECT_GE(clock.time.nowMs(), 1'000'000 + 2 * 50);
}

TEST_F(MusicWorkerTest, TheLatestRequestWinsAndIsTakenOnce) {
    auto a = song("a.mp3", 60000), b = song("b.mp3", 60000);
    control->setPlaylist({a, b});
    FakeClock clock;
    auto s = setup();
    s.clock = &clock;
    CMusicThread worker(s);
    control->request(MusicCommand::Stop);
    control->request(MusicCommand::Start);
    ASSERT_TRUE(worker.turn());
    EXPECT_EQ(control->state, MusicCommand::Playing);
    EXPECT_EQ(control->currentSong(), a);
    EXPECT_EQ(control->pendingRequest(), MusicCommand::Idle);
    ASSERT_TRUE(worker.turn());  // nothing asked: the song plays on
    EXPECT_EQ(log->opened().size(), 1u);
    control->request(MusicCommand::Next);
    ASSERT_TRUE(worker.turn());
    EXPECT_EQ(control->currentSong(), b);
    EXPECT_EQ(control->state, MusicCommand::Playing);
    *quit = 1;
    EXPECT_FALSE(worker.turn());
}

TEST_F(MusicWorkerTest, QuitFlagEndsTheWorker) {
    control->setPlaylist({song("a.mp3", 60000)});
    auto worker = std::make_unique<CMusicThread>(setup());
    ASSERT_TRUE(worker->start());
    control->request(MusicCommand::Start);
    ASSERT_TRUE(test::waitUntil([&] { return control->state == MusicCommand::Playing; }, 10000));
    *quit = 1;
    // The worker leaves at its next turn and closes the device on its way out; then it is joined
    // and beats no more.
    ASSERT_TRUE(test::waitUntil([&] { return callsOf(1).back() == "close"; }, 10000));
    const std::uint32_t beat = control->heartbeat;
    worker.reset();
    EXPECT_EQ(control->heartbeat, beat);
}

}  // namespace
}  // namespace kalimo
