#include "platform/web/FlashView.h"
#include "platform/web/WebModule.h"

#include "core/FileIO.h"
#include "platform/SwfHeader.h"
#include "saver/ClipStore.h"
#include "ui/FlashProbe.h"
#include "ui/FlashSaverWindow.h"
#include "support/TempDir.h"
#include "support/WebApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>

namespace kalimo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

constexpr std::uint32_t kGreen = 0x00C800;
constexpr std::uint32_t kRed = 0xFF0000;

QApplication& application() {
    // Ruffle is installed beside the programs, not beside the test executables.
    if (!qEnvironmentVariableIsSet("KALIMO_RUFFLE_DIR"))
        qputenv("KALIMO_RUFFLE_DIR", (fs::path(KALIMO_TOOL_BIN).parent_path() / "ruffle").string().c_str());
    return test::webApplication();
}

fs::path writeMovie(const TempDir& dir, const std::string& name, const SimpleSwf& movie) {
    const fs::path file = dir / name;
    EXPECT_TRUE(writeFileAtomic(file, buildSimpleSwf(movie)));
    return file;
}

// 320 x 240, green stage, a red block in the middle.
SimpleSwf testMovie(std::uint16_t frames = 24) {
    SimpleSwf movie;
    movie.frames = frames;
    movie.frameRate = 12;
    movie.background = kGreen;
    movie.rectColor = kRed;
    movie.rect = {80, 60, 160, 120};
    return movie;
}

class FlashViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        if (web::findRuffleDirectory().empty()) GTEST_SKIP() << "Ruffle is not installed (scripts/install-ruffle)";
    }
    TempDir dir;
};

TEST_F(FlashViewTest, PlaysAGeneratedMovie) {
    QWidget window;
    window.resize(320, 240);
    auto control = web::createFlashView(&window);
    ASSERT_TRUE(control);
    control->widget()->setGeometry(0, 0, 320, 240);
    window.show();

    std::vector<FlashMovieState> reported;
    control->setLoadListener([&](FlashMovieState s) { reported.push_back(s); });
    control->setBackgroundColor(0x000000);
    control->loadMovie(0, writeMovie(dir, "movie.swf", testMovie()));
    EXPECT_EQ(control->movieState(), FlashMovieState::Loading);
    EXPECT_EQ(control->totalFrames(), 24);  // from the header, before the player has it
    ASSERT_TRUE(test::pumpUntil([&] { return control->movieState() != FlashMovieState::Loading; }, 120000));
    ASSERT_EQ(control->movieState(), FlashMovieState::Ready);
    EXPECT_EQ(reported, (std::vector<FlashMovieState>{FlashMovieState::Ready}));

    // The movie's own picture reaches the screen: the red block in the middle.
    auto centre = [&] { return control->widget()->grab().toImage().pixel(160, 120) & 0xFFFFFF; };
    EXPECT_TRUE(test::pumpUntil([&] { return centre() == kRed; }, 30000)) << std::hex << centre();

    // Frames advance while playing and hold while stopped.
    ASSERT_TRUE(test::pumpUntil([&] { return control->currentFrame() > 3; }, 5000));
    control->stop();
    const int held = control->currentFrame();
    test::pump(300);
    EXPECT_EQ(control->currentFrame(), held);
    control->play();
    EXPECT_TRUE(test::pumpUntil([&] { return control->currentFrame() != held; }, 2000));
}

TEST_F(FlashViewTest, LoopOffHoldsTheLastFrame) {
    auto control = web::createFlashView(nullptr);
    ASSERT_TRUE(control);
    control->setLoop(false);
    control->loadMovie(0, writeMovie(dir, "short.swf", testMovie(6)));  // half a second
    ASSERT_TRUE(test::pumpUntil([&] { return control->movieState() == FlashMovieState::Ready; }, 120000));
    ASSERT_TRUE(test::pumpUntil([&] { return control->currentFrame() == 6; }, 3000));
    test::pump(700);
    EXPECT_EQ(control->currentFrame(), 6);
}

TEST_F(FlashViewTest, MissingOrDamagedMovieFails) {
    auto control = web::createFlashView(nullptr);
    ASSERT_TRUE(control);
    static_cast<web::FlashView*>(control.get())->setLoadTimeout(3000);
    test::writeText(dir / "junk.swf", "this is not a movie");
    test::writeText(dir / "cut.swf", "FWS\x08\xff\xff\xff\x7f");
    // What is not a movie fails at once; a movie the player chokes on fails when its time is up.
    for (const auto& [name, withinMs] : {std::pair{"missing.swf", 1000}, {"junk.swf", 1000}, {"cut.swf", 10000}}) {
        std::vector<FlashMovieState> reported;
        control->setLoadListener([&](FlashMovieState s) { reported.push_back(s); });
        control->loadMovie(0, dir / name);
        EXPECT_EQ(control->totalFrames(), 0) << name;
        ASSERT_TRUE(test::pumpUntil([&] { return control->movieState() != FlashMovieState::Loading; }, withinMs)) << name;
        EXPECT_EQ(control->movieState(), FlashMovieState::Failed) << name;
        EXPECT_EQ(reported, std::vector<FlashMovieState>{FlashMovieState::Failed}) << name;
    }
}

TEST_F(FlashViewTest, ProbeNeedsTheControlAndAMovieThatLoads) {
    EXPECT_TRUE(probeFlashAndWait(web::flashViewFactory(), 120000));
    EXPECT_FALSE(probeFlashAndWait([](QWidget*) { return std::unique_ptr<FlashControl>(); }));
    EXPECT_FALSE(probeFlashAndWait(nullptr));
}

TEST(FlashViewSetupTest, NoRuffleMeansNoControl) {
    application();
    TempDir empty;
    const QByteArray saved = qgetenv("KALIMO_RUFFLE_DIR");
    qputenv("KALIMO_RUFFLE_DIR", empty.path().string().c_str());
    EXPECT_TRUE(web::findRuffleDirectory().empty());
    EXPECT_FALSE(web::createFlashView(nullptr));
    EXPECT_FALSE(probeFlashAndWait(web::flashViewFactory()));
    // Run from the build folder: the advice is the script of the sources.
    EXPECT_NE(web::missingFlashPlayerAdvice().find("scripts/install-ruffle"), std::string::npos);
    qputenv("KALIMO_RUFFLE_DIR", saved);
}

TEST_F(FlashViewTest, ScreensaverShowsTheClipThenTheAnimationAndEndsOnAKey) {
    std::vector<std::uint8_t> store;
    std::string error;
    SimpleSwf clip = testMovie();
    clip.rectColor = 0x0000FF;
    ASSERT_TRUE(buildClipStore({{buildSimpleSwf(clip), 1500, "https://example.test/"}}, ClipOrder::InTurn, true, store,
                               error));
    ASSERT_TRUE(writeFileAtomic(dir / kClipStoreFileName, store));
    test::writeText(dir / "biTmp__old.swf", "left by an earlier run");

    ClipHistory history;
    FlashSaverOptions options;
    options.programDir = dir.path();
    options.movieFile = writeMovie(dir, "anim.swf", testMovie());
    options.clipHistory = &history;
    options.makeControl = web::flashViewFactory();
    options.watchForeground = false;  // no window manager here
    options.moveCursorAway = false;

    FlashSaverWindow window(options, options.makeControl(nullptr));
    window.show();
    ASSERT_TRUE(test::pumpUntil([&] { return window.run().phase() == FlashSaverRun::Phase::Clip; }, 2000));
    EXPECT_EQ(window.run().clip().state, ClipState::Ready);
    EXPECT_FALSE(fs::exists(dir / "biTmp__old.swf"));
    EXPECT_TRUE(fs::exists(window.run().clip().clipPath));
    ASSERT_TRUE(test::pumpUntil([&] { return window.run().phase() == FlashSaverRun::Phase::Animation; }, 5000));

    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&window, &key);
    EXPECT_EQ(window.run().phase(), FlashSaverRun::Phase::Ended);
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("biTmp__")) << entry.path();
    EXPECT_TRUE(test::pumpUntil([&] { return !window.isVisible(); }, 2000));
}

// The pinned Ruffle cannot be sent to a frame: the screensaver hands it a copy of the movie that
// jumps by itself. A 150-frame movie whose frame number is the red of its colour starts at frame 20
// and, from frame 120 on, goes back to frame 12, read from the screen.
TEST_F(FlashViewTest, ScreensaverStartsAtFrame20AndGoesBackTo12) {
    SimpleSwf movie;
    movie.frames = 150;
    movie.frameRate = 24;
    movie.compressed = true;
    for (std::uint32_t f = 1; f <= 150; ++f) movie.frameColors.push_back(f << 16 | 0x80C0);

    ClipHistory history;
    FlashSaverOptions options;
    options.programDir = dir.path();
    options.movieFile = writeMovie(dir, "frames.swf", movie);
    options.clipHistory = &history;
    options.makeControl = web::flashViewFactory();
    options.watchForeground = false;
    options.moveCursorAway = false;
    auto control = options.makeControl(nullptr);
    ASSERT_TRUE(control);
    QWidget* view = control->widget();
    FlashSaverWindow window(options, std::move(control));
    window.show();
    ASSERT_TRUE(test::pumpUntil([&] { return window.run().phase() == FlashSaverRun::Phase::Animation; }, 5000));
    EXPECT_TRUE(fs::exists(dir / "biTmp__movie.swf"));

    // The frame on the screen, or 0 for anything that is not one of the movie's frames.
    auto frameOnScreen = [&] {
        const QRgb p = view->grab().toImage().pixel(view->width() / 2, view->height() / 2);
        if (std::abs(qGreen(p) - 0x80) > 3 || std::abs(qBlue(p) - 0xC0) > 3) return 0;
        return qRed(p);
    };
    std::vector<int> seen;
    bool wentBack = false;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 120000 && !(wentBack && seen.size() > 10 && seen.back() >= 40)) {
        if (const int f = frameOnScreen(); f > 0 && (seen.empty() || seen.back() != f)) {
            if (!seen.empty() && f < seen.back() && seen.back() >= 100) wentBack = true;
            seen.push_back(f);
        }
        test::pump(10);
    }
    std::string trace;
    for (int f : seen) trace += std::to_string(f) + " ";
    std::printf("frames seen on the screen: %s\n", trace.c_str());
    ASSERT_FALSE(seen.empty()) << "no frame of the movie reached the screen";
    EXPECT_GE(seen.front(), 20) << trace;
    EXPECT_LE(seen.front(), 40) << trace;
    EXPECT_TRUE(wentBack) << trace;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_GE(seen[i], 12) << "frame before 12 shown: " << trace;
        EXPECT_LE(seen[i], 120) << "frame past 119 shown: " << trace;
        // Back from 119 (or close) to 12 and on; never to 20 or the first frame again.
        if (i > 0 && seen[i] < seen[i - 1]) {
            EXPECT_GE(seen[i - 1], 110) << trace;
            EXPECT_LE(seen[i], 20) << trace;
        }
    }

    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&window, &key);
    EXPECT_FALSE(fs::exists(dir / "biTmp__movie.swf"));
}

}  // namespace
}  // namespace kalimo
