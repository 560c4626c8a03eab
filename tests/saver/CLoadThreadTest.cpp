#include "saver/CLoadThread.h"

#include "core/ConfigStore.h"
#include "player/AlbumLoader.h"
#include "player/OffscreenDisplay.h"
#include "tests/saver/ShowFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kalimo {
namespace {

namespace fs = std::filesystem;

// The render thread's loop turned by hand, on a clock that only its own sleeps move.
struct LoaderRig {
    test::TempDir dir;
    AppContext ctx;
    PlayerHolder holder;
    ShowSession show;
    std::shared_ptr<MusicControl> music = std::make_shared<MusicControl>();
    std::int64_t clock = 100000;
    int idleChecks = 0;
    std::function<void(int ms)> duringSleep;   // what another thread does while this one sleeps
    std::unique_ptr<CLoadThread> loader;

    explicit LoaderRig(const std::string& config = "") {
        test::makeProgramDir(ctx, dir, config);
        LoadThreadSetup setup;
        setup.context = &ctx;
        setup.holder = &holder;
        setup.show = &show;
        setup.music = music;
        setup.clock = [this] { return clock; };
        setup.sleep = [this](int ms) {
            clock += ms;
            if (duringSleep) duringSleep(ms);
        };
        setup.idleCheck = [this] { ++idleChecks; };
        loader = std::make_unique<CLoadThread>(setup);
    }

    // What the launcher and the window do before the render thread takes over.
    void openShow(const test::AlbumRecipe& recipe, bool musicOn = false, bool albumMusicOn = false, int clipMs = 0) {
        const fs::path album = dir / "album.sc_";
        test::writeBytes(album, test::buildAlbum(recipe));
        EngineOptions options;
        options.columnsPerBuildStep = 128;  // a fixed amount of build work per turn
        holder.engine = std::make_unique<PlayerEngine>(*holder.model, holder.settings, options);
        holder.albumPath = album;
        holder.appDir = dir.path();
        AlbumLoadSettings load;
        load.albumPath = album;
        load.appDir = dir.path();
        load.musicOn = musicOn;
        load.albumMusicOn = albumMusicOn;
        load.random = seededRandom(1);
        holder.albumLoaded = loadAlbum(*holder.engine, load);
        if (holder.albumLoaded) holder.engine->prepareScenes();
        ASSERT_EQ(holder.engine->initDisplay([](int w, int h) -> std::unique_ptr<Display> {
            auto d = std::make_unique<OffscreenDisplay>();
            if (d->createWindowed(w, h) < 0) return nullptr;
            return d;
        }), 0);
        ctx.saverRunning = true;
        show.clipDuration = clipMs;
        show.playbackStart = clock;
        ASSERT_TRUE(holder.settings.stage.advance(kStageIdle, kStageLoading));
    }

    std::uint8_t stage() const { return holder.settings.stage.load(); }
};

TEST(CLoadThreadTest, LoadsWaitsForTheClipThenDrawsAtMostEvery16Ms) {
    LoaderRig rig("MUSIC=1\r\nALBUM_MUSIC=1\r\n");
    rig.openShow(test::smallAlbum(/*music=*/true), true, true, /*clipMs=*/5000);
    ASSERT_TRUE(fs::exists(rig.ctx.albumMusicFile));
    const std::int64_t start = rig.show.playbackStart.load();

    ASSERT_TRUE(rig.loader->turn());
    EXPECT_EQ(rig.stage(), kStageLoaded);
    // The album's song was answered for at once: no waiting, the song stays, the check file goes.
    EXPECT_LT(rig.clock - start, 1000);
    EXPECT_TRUE(fs::exists(rig.ctx.albumMusicFile));
    EXPECT_FALSE(fs::exists(rig.ctx.checkFile1));

    // Loaded long before the clip is over: nothing is drawn and no music starts until then.
    while (rig.clock - start <= 5000) {
        ASSERT_TRUE(rig.loader->turn());
        ASSERT_EQ(rig.stage(), kStageLoaded) << rig.clock - start;
    }
    EXPECT_EQ(rig.holder.framesDrawn.load(), 0u);
    EXPECT_EQ(rig.music->pendingRequest(), MusicCommand::Idle);

    rig.loader->turn();
    EXPECT_EQ(rig.stage(), kStagePlaying);
    EXPECT_TRUE(rig.music->albumMusicActive.load());
    EXPECT_EQ(rig.music->pendingRequest(), MusicCommand::Start);

    const std::int64_t playing = rig.clock;
    while (rig.clock - playing < 1600) rig.loader->turn();
    // One frame per 16 ms turn gate: 100 frames in 1.6 s.
    EXPECT_NEAR(double(rig.holder.framesDrawn.load()), 100.0, 1.0);
    EXPECT_EQ(rig.holder.engine->state().globalFrame, rig.holder.framesDrawn.load());

    rig.holder.settings.stage.advance(rig.holder.settings.stage.load(), kStageEnding);
    rig.loader->turn();
    EXPECT_EQ(rig.stage(), kStageIdle);
    EXPECT_EQ(rig.holder.engine, nullptr);
    EXPECT_EQ(rig.idleChecks, 0);
}

TEST(CLoadThreadTest, TheMusicStartPauseLastsOnlyUntilTheSongPlays) {
    struct Case {
        const char* name;
        const char* config;
        bool workerAnswers;   // the music worker takes the start and plays
        int pauseAtLeast, pauseAtMost;
    } cases[] = {
        {"no music asked", "MUSIC=0\r\n", false, 0, 2},
        {"song playing after one poll", "MUSIC=1\r\nALBUM_MUSIC=0\r\n", true, 5, 10},
        {"worker silent: the whole pause", "MUSIC=1\r\nALBUM_MUSIC=0\r\n", false, 200, 205},
    };
    for (const Case& c : cases) {
        LoaderRig rig(c.config);
        rig.openShow(test::smallAlbum(/*music=*/false));
        if (c.workerAnswers) {
            rig.duringSleep = [&rig](int) {
                if (rig.music->takeRequest() == MusicCommand::Start) rig.music->playState = PlayState::Playing;
            };
        }
        std::int64_t before = rig.clock;
        while (rig.stage() != kStagePlaying) {
            before = rig.clock;
            ASSERT_TRUE(rig.loader->turn()) << c.name;
        }
        EXPECT_GE(rig.clock - before, c.pauseAtLeast) << c.name;
        EXPECT_LE(rig.clock - before, c.pauseAtMost) << c.name;
    }
}

TEST(CLoadThreadTest, NothingIsDrawnOnceTheShowIsOver) {
    LoaderRig rig;
    rig.openShow(test::smallAlbum(/*music=*/false));
    while (rig.stage() != kStagePlaying) ASSERT_TRUE(rig.loader->turn());
    const std::int64_t playing = rig.clock;
    while (rig.clock - playing < 200) rig.loader->turn();
    const auto drawn = rig.holder.framesDrawn.load();
    ASSERT_GT(drawn, 0u);

    // The window has closed: the launcher clears the flag before it asks for the release.
    rig.ctx.saverRunning = false;
    while (rig.clock - playing < 400) rig.loader->turn();
    EXPECT_EQ(rig.holder.framesDrawn.load(), drawn);

    rig.holder.settings.stage.advance(rig.holder.settings.stage.load(), kStageEnding);
    rig.loader->turn();
    EXPECT_EQ(rig.stage(), kStageIdle);
    EXPECT_EQ(rig.holder.engine, nullptr);
}

TEST(CLoadThreadTest, TheLoaderWaitsForASongCheckOnlyWhileOneIsUnderWay) {
    struct Case {
        const char* name;
        const char* checkFile;  // check file 1 when stage 1 begins; nullptr: none
        int answerAfterMs;      // the check process writes "2" after this long; -1: never
        int minWaitMs, maxWaitMs;
        bool songKept;
    };
    const std::vector<Case> cases = {
        // Nobody asked for a check: nothing will ever answer, so the first frame is not held up.
        {"no check asked", nullptr, -1, 0, 1000, false},
        {"check file without a flag", "[CHECK]\r\n", -1, 0, 1000, false},
        {"check never answered", "[CHECK]\r\nCheck_Flag=0\r\n", -1, 3000, 3100, false},
        {"check answered: the song plays", "[CHECK]\r\nCheck_Flag=0\r\n", 1500, 1500, 1600, true},
        {"check answered: a bad song", "[CHECK]\r\nCheck_Flag=0\r\n", 1500, 1500, 1600, false},
    };
    for (const auto& c : cases) {
        LoaderRig rig("MUSIC=0\r\n");
        rig.openShow(test::smallAlbum());
        test::writeText(rig.ctx.albumMusicFile, "song");  // left by the album maker's check
        if (c.checkFile) test::writeText(rig.ctx.checkFile1, c.checkFile);
        const std::int64_t start = rig.clock;
        const bool plays = c.songKept;
        // The check process answers on its own time, seen through the loader's sleeps.
        LoadThreadSetup setup;
        setup.context = &rig.ctx;
        setup.holder = &rig.holder;
        setup.show = &rig.show;
        setup.music = rig.music;
        setup.clock = [&rig] { return rig.clock; };
        setup.sleep = [&](int ms) {
            rig.clock += ms;
            if (c.answerAfterMs >= 0 && rig.clock - start >= c.answerAfterMs && fs::exists(rig.ctx.checkFile1))
                ConfigStore(rig.ctx.checkFile1).writeString("CHECK", "Check_Flag", plays ? "2" : "3");
        };
        CLoadThread loader(setup);
        loader.turn();
        EXPECT_EQ(rig.stage(), kStageLoaded) << c.name;
        EXPECT_GE(rig.clock - start, c.minWaitMs) << c.name;
        EXPECT_LT(rig.clock - start, c.maxWaitMs) << c.name;
        EXPECT_EQ(fs::exists(rig.ctx.albumMusicFile), c.songKept) << c.name;
        EXPECT_FALSE(fs::exists(rig.ctx.checkFile1)) << c.name;
    }
}

TEST(CLoadThreadTest, MusicStartsByTheSettings) {
    struct Case {
        const char* name;
        const char* config;
        bool albumSong;
        MusicCommand before;  // the worker's state
        MusicCommand asked;   // the request the render thread leaves (Idle: none)
        bool albumActive;
    };
    const std::vector<Case> cases = {
        {"album song", "MUSIC=1\r\nALBUM_MUSIC=1\r\n", true, MusicCommand::Idle, MusicCommand::Start, true},
        {"playlist", "MUSIC=1\r\nALBUM_MUSIC=0\r\n", true, MusicCommand::Idle, MusicCommand::Start, false},
        {"album music wanted but none", "MUSIC=1\r\nALBUM_MUSIC=1\r\n", false, MusicCommand::Idle, MusicCommand::Start, false},
        {"playlist already playing", "MUSIC=1\r\n", false, MusicCommand::Playing, MusicCommand::Idle, false},
        {"music off", "MUSIC=0\r\nALBUM_MUSIC=1\r\n", true, MusicCommand::Idle, MusicCommand::Idle, false},
    };
    for (const auto& c : cases) {
        LoaderRig rig(c.config);
        if (c.albumSong) test::writeText(rig.ctx.albumMusicFile, "song");
        rig.music->setCurrentSong("/music/earlier.mp3");
        rig.music->state = c.before;
        rig.ctx.saverRunning = true;
        rig.show.playbackStart = rig.clock - 1;
        rig.holder.settings.stage.advance(rig.holder.settings.stage.load(), kStageLoaded);
        rig.loader->turn();
        EXPECT_EQ(rig.stage(), kStagePlaying) << c.name;
        EXPECT_EQ(rig.music->pendingRequest(), c.asked) << c.name;
        EXPECT_EQ(rig.music->albumMusicActive.load(), c.albumActive) << c.name;
        const bool playlistAsked = c.asked == MusicCommand::Start && !c.albumActive;
        EXPECT_EQ(rig.music->currentSong(), playlistAsked ? "" : "/music/earlier.mp3") << c.name;
    }
}

TEST(CLoadThreadTest, ShowEndedWhileLoadingStopsWithoutWaiting) {
    LoaderRig rig("MUSIC=0\r\n");
    rig.openShow(test::smallAlbum());
    rig.ctx.saverRunning = false;
    const std::int64_t start = rig.clock;
    rig.loader->turn();
    EXPECT_EQ(rig.stage(), kStageFailed);
    EXPECT_LT(rig.clock - start, 100);
    EXPECT_FALSE(rig.holder.engine->pool().created());

    // Stage 9 no longer moves on once the show is over.
    rig.holder.settings.stage.advance(rig.holder.settings.stage.load(), kStageLoaded);
    for (int i = 0; i < 10; ++i) rig.loader->turn();
    EXPECT_EQ(rig.stage(), kStageLoaded);
}

TEST(CLoadThreadTest, AnEndingSetWhileLoadingIsNotOverwritten) {
    // The window gave up waiting for the load and ended the show while the pictures still came in:
    // the loader's result must not take the stage back from "ending", or the engine would stay.
    LoaderRig rig("MUSIC=0\r\n");
    rig.openShow(test::smallAlbum());
    rig.duringSleep = [&rig](int ms) {
        if (ms == 30) rig.holder.settings.stage.end();  // the loader's first pause, not the turn's
    };
    rig.loader->turn();
    EXPECT_EQ(rig.stage(), kStageEnding);
    rig.duringSleep = nullptr;
    rig.loader->turn();
    EXPECT_EQ(rig.stage(), kStageIdle);
    EXPECT_EQ(rig.holder.engine, nullptr);
}

TEST(CLoadThreadTest, AlbumThatFailedItsChecksFailsToLoad) {
    LoaderRig rig("MUSIC=0\r\n");
    rig.openShow(test::smallAlbum());
    rig.holder.albumLoaded = false;
    rig.loader->turn();
    EXPECT_EQ(rig.stage(), kStageFailed);
    EXPECT_FALSE(rig.holder.engine->pool().created());
    rig.holder.settings.stage.advance(rig.holder.settings.stage.load(), kStageEnding);
    rig.loader->turn();
    EXPECT_EQ(rig.stage(), kStageIdle);
    EXPECT_EQ(rig.holder.engine, nullptr);
}

TEST(CLoadThreadTest, IdleWatchRunsOnlyWithoutAShowAndQuitEndsTheLoop) {
    LoaderRig rig;
    // With nothing to draw (no show, a show not yet handed over or playing a movie, a failed load)
    // a turn waits for the stage up to kIdlePollMs; while the album plays, it takes one every
    // millisecond. The idle check runs only with no show on.
    const struct {
        bool running;
        std::uint8_t stage;
        int pause;
        int idleChecks;
    } cases[] = {
        {false, kStageIdle, kIdlePollMs, 1},
        {true, kStageIdle, kIdlePollMs, 0},
        {true, kStageFailed, kIdlePollMs, 0},
        {true, kStagePlaying, 1, 0},
    };
    for (const auto& c : cases) {
        rig.ctx.saverRunning = c.running;
        rig.holder.settings.stage.advance(rig.stage(), c.stage);
        rig.idleChecks = 0;
        const std::int64_t before = rig.clock;
        EXPECT_TRUE(rig.loader->turn());
        EXPECT_EQ(rig.clock - before, c.pause) << int(c.stage) << c.running;
        EXPECT_EQ(rig.idleChecks, c.idleChecks) << int(c.stage) << c.running;
    }
    rig.ctx.quitFlag = 1;
    EXPECT_FALSE(rig.loader->turn());
}

TEST(CLoadThreadTest, RunningThreadReleasesTheEngineWhenTheShowEnds) {
    LoaderRig rig;
    LoadThreadSetup setup;
    setup.context = &rig.ctx;
    setup.holder = &rig.holder;
    setup.show = &rig.show;
    CLoadThread thread(setup);
    rig.holder.engine = std::make_unique<PlayerEngine>(*rig.holder.model, rig.holder.settings);
    ASSERT_TRUE(thread.start());
    // The thread waits for the stage to move, so the move wakes it rather than its next poll.
    ASSERT_TRUE(rig.holder.settings.stage.end());
    EXPECT_TRUE(rig.holder.settings.stage.waitFor(kStageIdle, 10000));
    {
        std::lock_guard lock(rig.holder.mutex);
        EXPECT_EQ(rig.holder.engine, nullptr);
    }
    rig.ctx.quitFlag = 1;
}

TEST(CLoadThreadTest, AStopEndsTheRunningThreadWithoutTheQuitFlag) {
    LoaderRig rig;
    LoadThreadSetup setup;
    setup.context = &rig.ctx;
    setup.holder = &rig.holder;
    setup.show = &rig.show;
    CLoadThread thread(setup);
    ASSERT_TRUE(thread.start());
    while (thread.threadId() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The thread sits in its idle pause; the stop wakes it, and the join returns.
    thread.stop();
    EXPECT_EQ(rig.ctx.quitFlag.load(), 0);
    EXPECT_FALSE(thread.turn());
}

}  // namespace
}  // namespace kalimo
