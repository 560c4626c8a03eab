#include "saver/PlayerWindowRun.h"

#include "core/AppContext.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace kalimo {
namespace {

class FakeControl : public FlashControl {
public:
    QWidget* widget() override { return nullptr; }
    void setBackgroundColor(std::uint32_t rgb) override { background = rgb; }
    void setLoop(bool value) override { looping = value; }
    bool loop() const override { return looping; }
    void loadMovie(int, const std::filesystem::path& file) override { loads.push_back(file); }
    void play() override { playing = true; }
    void stop() override { playing = false; }
    void gotoFrame(int) override {}
    int totalFrames() const override { return 0; }
    int currentFrame() const override { return 0; }
    FlashMovieState movieState() const override { return FlashMovieState::Ready; }
    void setLoadListener(std::function<void(FlashMovieState)>) override {}

    std::vector<std::filesystem::path> loads;
    std::uint32_t background = 0x123456;
    bool looping = true, playing = false;
};

class FakeHost : public PlayerWindowHost {
public:
    void armTimer(PlayerTimer t, int ms) override { timers[t] = ms; }
    void disarmTimer(PlayerTimer t) override { timers.erase(t); }
    DisplayMode currentDisplayMode() override { return mode; }
    void setDisplayMode(const DisplayMode& m) override {
        modesSet.push_back(m);
        mode = m;
        if (m.depth == 16 && !modeChangeWorks) mode.depth = 24;
    }
    void coverScreen() override { ++covers; }
    void placeWindow(int w, int h) override { windowSize = {w, h}; }
    void placeControl(const PixelRect& area) override { control = area; }
    void releaseControl() override { ++controlReleases; }
    void placeStatus(const PixelRect& area) override { status = area; }
    void setStatusText(const std::string& text) override { statusTexts.push_back(text); }
    void showStatus(bool visible) override { statusVisible = visible; }
    void placeCountdown(const CountdownLayout& l) override { layout = l; }
    void showCountdown(bool visible) override { countdownVisible = visible; }
    void setCountText(const std::string& text) override { counts.push_back(text); }
    int initDisplay() override { return initStatus; }
    void releaseSurfaces() override { ++releases; }
    Foreground foreground() override { return fg; }
    void takeForeground() override { ++takes; }
    void openLink(const std::string& link) override { opened.push_back(link); }
    void closeWindow() override {}

    std::map<PlayerTimer, int> timers;
    DisplayMode mode{1920, 1080, 32, 60};
    std::vector<DisplayMode> modesSet;
    bool modeChangeWorks = true;
    int initStatus = 0;
    int covers = 0, releases = 0, takes = 0, controlReleases = 0;
    std::pair<int, int> windowSize{0, 0};
    PixelRect control{-1, -1, -1, -1}, status;
    CountdownLayout layout;
    std::vector<std::string> statusTexts, counts, opened;
    bool statusVisible = false, countdownVisible = false;
    Foreground fg = Foreground::Ours;
};

ClipChoice readyClip(int durationMs, std::string link = "") {
    ClipChoice clip;
    clip.state = ClipState::Ready;
    clip.durationMs = durationMs;
    clip.link = std::move(link);
    clip.clipPath = "/home/biTmp__1.swf";
    return clip;
}

// A window opened at t = 0 and started at t = 20 (playbackStart 20), output 1366 × 768.
struct Rig {
    AppContext ctx;
    ShowSession show;
    PlayerSettings settings;
    FakeHost host;
    FakeControl control;
    std::unique_ptr<PlayerWindowRun> run;

    explicit Rig(bool clipVariant = false, ClipChoice clip = {}) {
        ctx.saverRunning = true;
        PlayerWindowSetup setup;
        setup.context = &ctx;
        setup.show = &show;
        setup.settings = &settings;
        setup.outputWidth = 1366;
        setup.outputHeight = 768;
        setup.control = clipVariant ? &control : nullptr;
        setup.chooseClip = [clip] { return clip; };
        run = std::make_unique<PlayerWindowRun>(host, setup);
    }
    void openAndStart() {
        run->open(0);
        run->start(20);
    }
    std::string lastStatus() const { return host.statusTexts.empty() ? "" : host.statusTexts.back(); }
};

TEST(PlayerWindowRunTest, OpeningAndStartHandTheShowToTheRenderThread) {
    Rig rig;
    rig.run->open(0);
    EXPECT_EQ(rig.host.covers, 1);
    EXPECT_EQ(rig.host.control, PixelRect{});  // the focus box at 0 × 0
    EXPECT_EQ(rig.host.timers.at(PlayerTimer::Start), 20);
    EXPECT_EQ(rig.settings.stage.load(), kStageIdle);

    rig.run->start(20);
    EXPECT_EQ(rig.host.modesSet.front(), (DisplayMode{1366, 768, 16, 60}));
    EXPECT_EQ(rig.settings.stage.load(), kStageLoading);
    EXPECT_EQ(rig.show.playbackStart.load(), 20);
    EXPECT_EQ(rig.lastStatus(), kLoadingText);
    EXPECT_TRUE(rig.host.statusVisible);
    EXPECT_EQ(rig.host.status, (PixelRect{363, 359, 640, 50}));
    EXPECT_EQ(rig.host.timers.at(PlayerTimer::Status), 50);
    EXPECT_EQ(rig.host.timers.at(PlayerTimer::Focus), 50);

    // Loaded: the status line goes and the timer stops.
    rig.settings.stage.advance(rig.settings.stage.load(), kStageLoaded);
    rig.run->statusTick(70);
    EXPECT_FALSE(rig.host.statusVisible);
    EXPECT_FALSE(rig.host.timers.count(PlayerTimer::Status));
}

TEST(PlayerWindowRunTest, DisplayThatCannotBeOpenedSaysSoAndLoadsNothing) {
    for (bool modeFails : {true, false}) {
        Rig rig;
        rig.host.modeChangeWorks = !modeFails;
        rig.host.initStatus = modeFails ? 0 : -3;
        rig.openAndStart();
        EXPECT_EQ(rig.lastStatus(), kModeFailedText) << modeFails;
        EXPECT_EQ(rig.host.status, (PixelRect{363, 359, 640, 50}));
        EXPECT_EQ(rig.settings.stage.load(), kStageIdle);
        EXPECT_EQ(rig.host.releases, modeFails ? 0 : 1);
        EXPECT_FALSE(rig.host.timers.count(PlayerTimer::Status));
        // The next input ends the show.
        rig.run->input(PlayerInput::Key, PlayerKey::Other, 2000);
        EXPECT_TRUE(rig.run->ending());
    }
}

TEST(PlayerWindowRunTest, FailedLoadIsSaidInWords) {
    Rig rig;
    rig.openAndStart();
    rig.settings.stage.advance(rig.settings.stage.load(), kStageFailed);
    rig.run->statusTick(70);
    rig.run->statusTick(120);
    EXPECT_EQ(rig.host.statusTexts, (std::vector<std::string>{kLoadingText, kLoadFailedText}));
    EXPECT_TRUE(rig.host.statusVisible);
}

TEST(PlayerWindowRunTest, InputRules) {
    struct Case {
        const char* name;
        std::uint8_t stage;
        PlayerInput input;
        PlayerKey key;
        std::int64_t at;   // window opened at 0
        bool ends;
        bool pauses;
        bool screenshot;
    };
    const std::vector<Case> cases = {
        {"key in the first second", kStageLoading, PlayerInput::Key, PlayerKey::Other, 300, true, false, false},
        {"left click in the first second", kStageLoading, PlayerInput::LeftButton, PlayerKey::Other, 999, false, false, false},
        {"left click after it", kStagePlaying, PlayerInput::LeftButton, PlayerKey::Other, 1000, true, false, false},
        {"right click in the first second", kStageLoading, PlayerInput::RightButton, PlayerKey::Other, 300, true, false, false},
        {"space while playing", kStagePlaying, PlayerInput::Key, PlayerKey::Space, 5000, false, true, false},
        {"space while loading", kStageLoading, PlayerInput::Key, PlayerKey::Space, 5000, true, false, false},
        {"space while waiting for the clip", kStageLoaded, PlayerInput::Key, PlayerKey::Space, 5000, true, false, false},
        {"F5 while playing", kStagePlaying, PlayerInput::Key, PlayerKey::F5, 5000, false, false, true},
        {"F5 while loading", kStageLoading, PlayerInput::Key, PlayerKey::F5, 300, false, false, true},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.openAndStart();
        rig.settings.stage.advance(rig.settings.stage.load(), c.stage);
        rig.run->input(c.input, c.key, c.at);
        EXPECT_EQ(rig.run->ending(), c.ends) << c.name;
        EXPECT_EQ(rig.settings.pauseFlag.load(), c.pauses) << c.name;
        EXPECT_EQ(rig.settings.screenshotRequest.load(), c.screenshot) << c.name;
        EXPECT_EQ(rig.host.timers.count(PlayerTimer::Close) == 1, c.ends) << c.name;
    }
}

TEST(PlayerWindowRunTest, SpaceTogglesThePauseAndAnEndedShowIgnoresInput) {
    Rig rig;
    rig.openAndStart();
    rig.settings.stage.advance(rig.settings.stage.load(), kStagePlaying);
    rig.run->input(PlayerInput::Key, PlayerKey::Space, 3000);
    rig.run->input(PlayerInput::Key, PlayerKey::Space, 3100);
    EXPECT_FALSE(rig.settings.pauseFlag.load());
    rig.run->input(PlayerInput::RightButton, PlayerKey::Other, 3200);
    ASSERT_TRUE(rig.run->ending());
    rig.host.timers.clear();
    rig.run->input(PlayerInput::Key, PlayerKey::Other, 3300);
    EXPECT_TRUE(rig.host.timers.empty());
}

TEST(PlayerWindowRunTest, EndingGivesTheDisplayBackOnce) {
    Rig rig;
    rig.openAndStart();
    rig.run->end();
    EXPECT_EQ(rig.host.windowSize, (std::pair<int, int>{1920, 1080}));
    EXPECT_EQ(rig.host.mode, (DisplayMode{1920, 1080, 32, 60}));
    EXPECT_EQ(rig.host.timers.at(PlayerTimer::Close), 50);
    const std::size_t modes = rig.host.modesSet.size();
    rig.run->end();
    EXPECT_EQ(rig.host.modesSet.size(), modes);

    // A display already at 32 bits is left as it is.
    Rig never;
    never.run->open(0);
    never.run->end();
    EXPECT_TRUE(never.host.modesSet.empty());
}

TEST(PlayerWindowRunTest, ClipCountsDownAndGoesAHundredMsEarly) {
    Rig rig(true, readyClip(5000));
    rig.run->open(0);
    EXPECT_EQ(rig.control.background, 0xFFFFFFu);
    rig.run->start(20);
    EXPECT_EQ(rig.control.background, 0x000000u);
    EXPECT_FALSE(rig.control.looping);
    ASSERT_EQ(rig.control.loads.size(), 1u);
    EXPECT_TRUE(rig.control.playing);
    EXPECT_EQ(rig.host.control, (PixelRect{363, 144, 640, 480}));
    EXPECT_EQ(rig.host.layout.count, countdownLayout(363, 144).count);
    EXPECT_EQ(rig.host.status, (PixelRect{363, 634, 640, 50}));
    EXPECT_EQ(rig.show.clipDuration.load(), 5000);

    // Loading finished long before the clip is over: the clip stays.
    rig.settings.stage.advance(rig.settings.stage.load(), kStageLoaded);
    for (std::int64_t t = 70; t <= 4920; t += 50) rig.run->statusTick(t);
    EXPECT_EQ(rig.host.counts, (std::vector<std::string>{"4", "3", "2", "1", "0"}));
    EXPECT_TRUE(rig.host.countdownVisible);
    EXPECT_TRUE(rig.control.playing);
    rig.run->statusTick(4920);  // 100 ms before the end: still on
    EXPECT_TRUE(rig.control.playing);
    rig.run->statusTick(4921);
    EXPECT_FALSE(rig.control.playing);
    EXPECT_FALSE(rig.host.countdownVisible);
    EXPECT_FALSE(rig.host.statusVisible);
    EXPECT_EQ(rig.host.control, PixelRect{});
    EXPECT_FALSE(rig.host.timers.count(PlayerTimer::Status));
    // The movie player is let go once its clip is over.
    EXPECT_EQ(rig.host.controlReleases, 1);
    EXPECT_EQ(rig.run->control(), nullptr);
    rig.run->end();
    EXPECT_EQ(rig.host.controlReleases, 1);
}

TEST(PlayerWindowRunTest, ClipVariantWithoutAClipLetsThePlayerGo) {
    ClipChoice none;
    none.state = ClipState::Unusable;
    Rig rig(true, none);
    rig.openAndStart();
    EXPECT_EQ(rig.host.controlReleases, 1);
    EXPECT_EQ(rig.host.status, (PixelRect{363, 359, 640, 50}));
    EXPECT_EQ(rig.show.clipDuration.load(), 0);
    rig.settings.stage.advance(rig.settings.stage.load(), kStagePlaying);
    rig.run->statusTick(70);
    EXPECT_FALSE(rig.host.statusVisible);
}

TEST(PlayerWindowRunTest, FailedLoadUnderAClipIsSaidOnceTheClipIsOver) {
    Rig rig(true, readyClip(2000));
    rig.openAndStart();
    rig.settings.stage.advance(rig.settings.stage.load(), kStageFailed);
    rig.run->statusTick(1000);
    EXPECT_EQ(rig.lastStatus(), kLoadingText);
    rig.run->statusTick(2000);
    EXPECT_EQ(rig.lastStatus(), kLoadFailedText);
    EXPECT_TRUE(rig.host.statusVisible);
}

TEST(PlayerWindowRunTest, LeftClickOnTheClipOpensItsWebLink) {
    struct Case {
        const char* name;
        PlayerInput input;
        std::string link;
        std::int64_t at;  // clip of 5000 ms from playbackStart 20
        bool opens;
    };
    const std::vector<Case> cases = {
        {"left click during the clip", PlayerInput::LeftButton, "https://example.test/", 5019, true},
        {"left click after the clip", PlayerInput::LeftButton, "https://example.test/", 5020, false},
        {"right click during the clip", PlayerInput::RightButton, "https://example.test/", 3000, false},
        {"link that is not a web address", PlayerInput::LeftButton, "file:///etc/passwd", 3000, false},
        {"empty link", PlayerInput::LeftButton, "", 3000, false},
    };
    for (const auto& c : cases) {
        Rig rig(true, readyClip(5000, c.link));
        rig.openAndStart();
        rig.run->input(c.input, PlayerKey::Other, c.at);
        EXPECT_TRUE(rig.run->ending()) << c.name;
        EXPECT_EQ(rig.host.opened.size(), c.opens ? 1u : 0u) << c.name;
    }
}

TEST(PlayerWindowRunTest, PlainVariantClearsAnEarlierClip) {
    Rig rig;
    rig.show.clipDuration = 7000;
    rig.show.clipLink.set("https://example.test/");
    rig.openAndStart();
    EXPECT_EQ(rig.show.clipDuration.load(), 0);
    EXPECT_EQ(rig.show.clipLink.get(), "");
}

TEST(PlayerWindowRunTest, FocusTimerTakesTheForegroundBackOrEndsTheShow) {
    Rig rig;
    rig.openAndStart();
    rig.host.fg = Foreground::Other;
    rig.run->focusTick(100);
    EXPECT_EQ(rig.host.takes, 1);
    EXPECT_FALSE(rig.run->ending());
    rig.host.fg = Foreground::None;
    rig.run->focusTick(150);
    EXPECT_TRUE(rig.run->ending());
    EXPECT_FALSE(rig.host.timers.count(PlayerTimer::Focus));

    Rig testing;
    testing.run = std::make_unique<PlayerWindowRun>(
        testing.host, PlayerWindowSetup{&testing.ctx, &testing.show, &testing.settings, 1366, 768, nullptr, {}, true});
    testing.openAndStart();
    testing.host.fg = Foreground::Other;
    testing.run->focusTick(100);
    EXPECT_EQ(testing.host.takes, 0);
}

TEST(PlayerWindowRunTest, RepeatByteZeroGivesClipsInTheFirstTwoShowsOnly) {
    test::TempDir dir;
    std::vector<std::uint8_t> store;
    std::string error;
    ASSERT_TRUE(buildClipStore({{{'F', 'W', 'S', 1}, 3000, "https://a.test/"}, {{'F', 'W', 'S', 2}, 4000, ""}},
                               ClipOrder::InTurn, /*repeat=*/false, store, error))
        << error;
    test::writeBytes(dir / kClipStoreFileName, store);
    // One session carries the history from show to show.
    ShowSession session;
    ClipChoiceInput in;
    in.programDir = dir.path();
    std::vector<int> durations;
    for (int show = 0; show < 3; ++show) {
        const ClipChoice choice = chooseShowClip(session, in);
        durations.push_back(session.clipDuration.load());
        EXPECT_EQ(session.clipState.load(), std::uint8_t(choice.state));
        EXPECT_EQ(session.clipPath.get(), choice.clipPath.string());
    }
    EXPECT_EQ(durations, (std::vector<int>{3000, 4000, 0}));
    EXPECT_EQ(session.clipState.load(), std::uint8_t(ClipState::Unusable));
    EXPECT_EQ(session.clipLink.get(), "");
    EXPECT_EQ(session.clipHistory.index, 2);
}

}  // namespace
}  // namespace kalimo
