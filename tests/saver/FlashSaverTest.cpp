#include "saver/FlashSaver.h"

#include "core/FileIO.h"
#include "platform/SwfHeader.h"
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
    void loadMovie(int layer, const std::filesystem::path& file) override {
        loads.push_back({layer, file});
        frame = 1;
        total = frameCounts.count(file) ? frameCounts[file] : 0;
    }
    void play() override { playing = true, ++plays; }
    void stop() override { playing = false, ++stops; }
    void gotoFrame(int f) override { frame = f, gotos.push_back(f); }
    bool canGotoFrame() const override { return goesToFrames; }
    int totalFrames() const override { return total; }
    int currentFrame() const override { return frame; }
    FlashMovieState movieState() const override { return FlashMovieState::Ready; }
    void setLoadListener(std::function<void(FlashMovieState)>) override {}

    std::map<std::filesystem::path, int> frameCounts;
    std::vector<std::pair<int, std::filesystem::path>> loads;
    std::vector<int> gotos;
    std::uint32_t background = 0x123456;
    bool looping = true, playing = false, goesToFrames = true;
    int plays = 0, stops = 0, frame = 0, total = 0;
};

class FakeHost : public FlashSaverHost {
public:
    void startWatch(FlashTimer t, int ms) override { timers[t] = ms; }
    void stopWatch(FlashTimer t) override { timers.erase(t); }
    void placeControl(const PixelRect& area) override { control = area; }
    void placeCountdown(const CountdownLayout& l) override { layout = l; }
    void showCountdown(bool visible) override { countdownVisible = visible; }
    void setCountText(const std::string& text) override { counts.push_back(text); }
    void repaintControl() override { ++repaints; }
    bool foregroundIsOurs() override { return ours; }
    void takeForeground() override { ++takes; }
    void keepSystemSaverOff() override { ++saverKicks; }
    void openLink(const std::string& link) override { opened.push_back(link); }
    void closeWindow() override { ++closes; }

    std::map<FlashTimer, int> timers;
    PixelRect control{-1, -1, -1, -1};
    CountdownLayout layout;
    bool countdownVisible = false, ours = true;
    std::vector<std::string> counts, opened;
    int repaints = 0, takes = 0, saverKicks = 0, closes = 0;
};

struct Rig {
    FakeHost host;
    FakeControl control;
    FlashSaverRun run;

    explicit Rig(ClipChoice clip, int playScale = 1, int width = 1920, int height = 1080)
        : run(host, control, FlashSaverSetup{"/movies/anim.swf", playScale, width, height, [clip] { return clip; }, {}}) {
        run.open();
    }
};

ClipChoice readyClip(int durationMs, std::string link = "") {
    ClipChoice clip;
    clip.state = ClipState::Ready;
    clip.durationMs = durationMs;
    clip.link = std::move(link);
    clip.clipPath = "/home/biTmp__1.swf";
    return clip;
}

TEST(FlashSaverTest, Geometry) {
    EXPECT_EQ(animationArea(1920, 1080, 0), (PixelRect{320, 180, 1280, 720}));
    EXPECT_EQ(animationArea(1920, 1080, 1), (PixelRect{0, 0, 1920, 1080}));
    EXPECT_EQ(animationArea(1366, 768, 2), (PixelRect{228, 128, 910, 512}));
    EXPECT_EQ(clipArea(1366, 768), (PixelRect{363, 144, 640, 480}));
    const CountdownLayout l = countdownLayout(363, 144);
    EXPECT_EQ(l.remain, (PixelRect{263, 126, 690, 18}));
    EXPECT_EQ(l.count, (PixelRect{958, 122, 20, 22}));
    EXPECT_EQ(l.seconds, (PixelRect{983, 126, 20, 18}));
}

TEST(FlashSaverTest, ClipCountsDownThenTheAnimationTakesOver) {
    Rig rig(readyClip(5000));
    EXPECT_EQ(rig.control.background, 0x000000u);
    EXPECT_EQ(rig.host.control, PixelRect{});
    rig.run.start(1000);
    ASSERT_EQ(rig.control.loads.size(), 1u);
    EXPECT_EQ(rig.control.loads[0].second, "/home/biTmp__1.swf");
    EXPECT_FALSE(rig.control.looping);
    EXPECT_TRUE(rig.control.playing);
    EXPECT_EQ(rig.host.control, clipArea(1920, 1080));
    EXPECT_EQ(rig.host.layout.count, countdownLayout(640, 300).count);
    EXPECT_TRUE(rig.host.countdownVisible);
    EXPECT_EQ(rig.host.timers.at(FlashTimer::Clip), 20);
    EXPECT_EQ(rig.host.timers.at(FlashTimer::Foreground), 50);

    for (std::int64_t t = 1020; t <= 5880; t += 20) rig.run.clipTick(t);
    // 4 during the first second, then 3, 2, 1, 0; each written once.
    EXPECT_EQ(rig.host.counts, (std::vector<std::string>{"4", "3", "2", "1", "0"}));
    EXPECT_EQ(rig.run.phase(), FlashSaverRun::Phase::Clip);
    EXPECT_EQ(rig.control.loads.size(), 1u);

    rig.run.clipTick(5900);
    EXPECT_EQ(rig.run.phase(), FlashSaverRun::Phase::Clip);
    rig.run.clipTick(5920);  // less than 100 ms before the clip's time is up
    EXPECT_EQ(rig.run.phase(), FlashSaverRun::Phase::Animation);
    EXPECT_FALSE(rig.host.countdownVisible);
    EXPECT_FALSE(rig.host.timers.count(FlashTimer::Clip));
    EXPECT_EQ(rig.host.timers.at(FlashTimer::Loop), 500);
    ASSERT_EQ(rig.control.loads.size(), 2u);
    EXPECT_EQ(rig.control.loads[1].second, "/movies/anim.swf");
    EXPECT_TRUE(rig.control.looping);
    EXPECT_TRUE(rig.control.playing);
    EXPECT_EQ(rig.host.control, (PixelRect{0, 0, 1920, 1080}));
}

TEST(FlashSaverTest, WithoutAClipTheAnimationStartsAtTheFirstTick) {
    ClipChoice none;
    none.state = ClipState::Unusable;
    Rig rig(none, /*playScale=*/0);
    rig.run.start(0);
    EXPECT_TRUE(rig.control.loads.empty());
    EXPECT_FALSE(rig.host.countdownVisible);
    rig.run.clipTick(20);
    EXPECT_EQ(rig.run.phase(), FlashSaverRun::Phase::Animation);
    EXPECT_EQ(rig.host.control, (PixelRect{320, 180, 1280, 720}));
    EXPECT_TRUE(rig.host.counts.empty());
}

TEST(FlashSaverTest, LongAnimationStartsAtFrame20AndLoopsBackTo12) {
    Rig rig(ClipChoice{});
    rig.control.frameCounts["/movies/anim.swf"] = 150;
    rig.run.start(0);
    rig.run.clipTick(20);
    EXPECT_EQ(rig.control.gotos, (std::vector<int>{20}));
    rig.control.frame = 119;
    rig.run.loopTick();
    EXPECT_EQ(rig.control.gotos.size(), 1u);
    rig.control.frame = 120;
    const int plays = rig.control.plays;
    rig.run.loopTick();
    EXPECT_EQ(rig.control.gotos, (std::vector<int>{20, 12}));
    EXPECT_EQ(rig.control.plays, plays + 1);
    EXPECT_EQ(rig.host.repaints, 2);
}

TEST(FlashSaverTest, ShortAnimationsAreLeftToTheirOwnLooping) {
    for (int frames : {20, 100}) {
        Rig rig(ClipChoice{});
        rig.control.frameCounts["/movies/anim.swf"] = frames;
        rig.run.start(0);
        rig.run.clipTick(20);
        rig.control.frame = frames;
        rig.run.loopTick();
        // Only a movie of more than 20 frames skips its opening; neither is sent back.
        EXPECT_EQ(rig.control.gotos, frames == 20 ? std::vector<int>{} : std::vector<int>{20}) << frames;
    }
}

TEST(FlashSaverTest, FrameJumpsOfEachLength) {
    using J = std::vector<SwfFrameJump>;
    EXPECT_EQ(screensaverFrameJumps(20), J{});
    EXPECT_EQ(screensaverFrameJumps(21), (J{{1, 20, true}}));
    EXPECT_EQ(screensaverFrameJumps(100), (J{{1, 20, true}}));
    EXPECT_EQ(screensaverFrameJumps(150), (J{{1, 20, true}, {120, 12, false}}));
}

// A player that cannot be sent to a frame is given a copy of the movie that jumps by itself; a movie
// that cannot be rewritten, or needs no jump, plays as it is.
TEST(FlashSaverTest, PlayerWithoutFrameJumpsGetsTheJumpsInTheMovie) {
    test::TempDir dir;
    auto movie = [](int frames, bool compressed) {
        SimpleSwf m;
        m.frames = std::uint16_t(frames);
        m.compressed = compressed;
        return buildSimpleSwf(m);
    };
    auto lzma = movie(150, false);
    lzma[0] = 'Z';
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool rewritten;
    } cases[] = {
        {"long.swf", movie(150, true), true},
        {"medium.swf", movie(60, false), true},
        {"short.swf", movie(20, true), false},
        {"lzma.swf", lzma, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(writeFileAtomic(dir / c.name, c.bytes));
        FakeHost host;
        FakeControl control;
        control.goesToFrames = false;
        const std::filesystem::path jumpFile = dir / "biTmp__movie.swf";
        std::filesystem::remove(jumpFile);
        FlashSaverRun run(host, control, FlashSaverSetup{dir / c.name, 1, 800, 600, [] { return ClipChoice{}; }, jumpFile});
        control.frameCounts[dir / c.name] = control.frameCounts[jumpFile] = readSwfHeader(c.bytes).header ? 150 : 0;
        run.open();
        run.start(0);
        run.clipTick(20);
        ASSERT_EQ(control.loads.size(), 1u) << c.name;
        EXPECT_EQ(control.loads[0].second, c.rewritten ? jumpFile : dir / c.name) << c.name;
        EXPECT_EQ(std::filesystem::exists(jumpFile), c.rewritten) << c.name;
        control.frame = 140;
        run.loopTick();
        // Jumps written in are not made a second time by the control.
        if (c.rewritten) {
            EXPECT_EQ(control.gotos, std::vector<int>{}) << c.name;
        }
        EXPECT_TRUE(control.playing) << c.name;
    }
}

TEST(FlashSaverTest, InputEndsTheRunAndALeftClickOnTheClipOpensItsLink) {
    struct Case {
        const char* name;
        FlashInput input;
        std::string link;
        std::int64_t at;  // clip of 5000 ms started at 0
        bool opens;
    };
    const std::vector<Case> cases = {
        {"left click during the clip", FlashInput::LeftButton, "https://example.test/", 4999, true},
        {"right click during the clip", FlashInput::RightButton, "https://example.test/", 1000, false},
        {"left click after the clip", FlashInput::LeftButton, "https://example.test/", 5000, false},
        {"empty link", FlashInput::LeftButton, "", 1000, false},
        {"link that is not http", FlashInput::LeftButton, "file:///etc/passwd", 1000, false},
        {"key", FlashInput::Key, "https://example.test/", 1000, false},
        {"system key", FlashInput::SystemKey, "https://example.test/", 1000, false},
        {"focus lost", FlashInput::FocusLost, "https://example.test/", 1000, false},
    };
    for (const auto& c : cases) {
        Rig rig(readyClip(5000, c.link));
        rig.run.start(0);
        rig.run.input(c.input, c.at);
        EXPECT_EQ(rig.run.phase(), FlashSaverRun::Phase::Ended) << c.name;
        EXPECT_EQ(rig.host.closes, 1) << c.name;
        EXPECT_TRUE(rig.host.timers.empty()) << c.name;
        EXPECT_FALSE(rig.control.playing) << c.name;
        EXPECT_EQ(rig.host.opened.size(), c.opens ? 1u : 0u) << c.name;
        rig.run.input(FlashInput::LeftButton, c.at);  // an ended run ignores input
        EXPECT_EQ(rig.host.closes, 1) << c.name;
        EXPECT_EQ(rig.host.opened.size(), c.opens ? 1u : 0u) << c.name;
    }
}

TEST(FlashSaverTest, ForegroundWatchTakesTheForegroundBackAndEndsAfterSixMisses) {
    Rig rig(ClipChoice{});
    rig.run.start(0);
    rig.host.ours = false;
    for (int i = 0; i < 5; ++i) rig.run.foregroundTick();
    rig.host.ours = true;
    rig.run.foregroundTick();  // the count starts again
    rig.host.ours = false;
    for (int i = 0; i < 5; ++i) rig.run.foregroundTick();
    EXPECT_NE(rig.run.phase(), FlashSaverRun::Phase::Ended);
    EXPECT_EQ(rig.host.takes, 10);
    rig.run.foregroundTick();
    EXPECT_EQ(rig.run.phase(), FlashSaverRun::Phase::Ended);
    EXPECT_EQ(rig.host.saverKicks, 12);
    EXPECT_EQ(rig.host.closes, 1);
}

}  // namespace
}  // namespace kalimo
