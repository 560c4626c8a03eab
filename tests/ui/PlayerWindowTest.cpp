// The player window with the render thread and a real engine, driven by real key and mouse events.
#include "ui/PlayerWindow.h"

#include "platform/qt/QtDisplay.h"
#include "saver/CLoadThread.h"
#include "ui/SaverShow.h"
#include "tests/saver/ShowFixture.h"
#include "support/Application.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace kalimo {
namespace {

namespace fs = std::filesystem;

void sendKey(QWidget& w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &press);
}

void sendClick(QWidget& w, Qt::MouseButton button) {
    const QPointF at(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, w.mapToGlobal(at), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &press);
}

int countFiles(const fs::path& dir, const std::string& prefix, const std::string& ext = "") {
    int n = 0;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        n += name.starts_with(prefix) && (ext.empty() || it->path().extension() == ext);
    }
    return n;
}

// A program folder, a running render thread, and a show whose window is driven by a script that
// runs every few ms until it returns true (or 20 s have passed, which fails the test).
struct ShowRig {
    test::TempDir dir;
    AppContext ctx;
    PlayerHolder holder;
    ShowSession show;
    std::unique_ptr<CLoadThread> loader;

    explicit ShowRig(const std::string& config) {
        test::application<QApplication>();
        test::makeProgramDir(ctx, dir, config);
        LoadThreadSetup setup;
        setup.context = &ctx;
        setup.holder = &holder;
        setup.show = &show;
        loader = std::make_unique<CLoadThread>(setup);
        EXPECT_TRUE(loader->start());
    }
    ~ShowRig() { ctx.quitFlag = 1; }

    ShowReport play(const fs::path& file, std::function<bool(PlayerWindow&)> script,
                    std::function<std::int64_t()> windowClock = {}) {
        ShowOptions options;
        options.windowClock = std::move(windowClock);
        options.context = &ctx;
        options.holder = &holder;
        options.showSession = &show;
        options.file = file;
        options.makeDisplay = &makeWindowDisplay;
        options.outputWidth = 1024;
        options.outputHeight = 768;
        options.hideCursor = false;
        options.onWindow = [script](PlayerWindow& window) {
            auto* timer = new QTimer(&window);
            auto* deadline = new QTimer(&window);
            QObject::connect(timer, &QTimer::timeout, &window, [timer, script, &window] {
                if (script(window)) timer->stop();
            });
            QObject::connect(deadline, &QTimer::timeout, &window, [&window] {
                ADD_FAILURE() << "the script did not finish";
                window.run().end();
            });
            timer->start(5);
            deadline->setSingleShot(true);
            deadline->start(20000);
        };
        return runAlbumShow(options);
    }

    fs::path writeAlbum(const test::AlbumRecipe& recipe) {
        const fs::path file = ctx.albumDir / "相册.sc_";
        test::writeBytes(file, test::buildAlbum(recipe));
        return file;
    }
    std::uint8_t stage() const { return holder.settings.stage.load(); }
};

TEST(PlayerWindowTest, KeyInTheFirstSecondEndsTheShowAndALeftClickDoesNot) {
    ShowRig rig("MUSIC=0\r\n");
    const fs::path album = rig.writeAlbum(test::smallAlbum());
    bool clickIgnored = false;
    // The window's clock stands still: however slow the machine, this all happens in its first second.
    const std::int64_t opened = playerClockMs();
    const ShowReport report = rig.play(
        album,
        [&](PlayerWindow& w) {
            if (!w.run().started()) return false;
            sendClick(w, Qt::LeftButton);
            clickIgnored = !w.run().ending();
            sendKey(w, Qt::Key_A);
            return true;
        },
        [opened] { return opened; });
    EXPECT_TRUE(clickIgnored);
    EXPECT_TRUE(report.shown);
    EXPECT_TRUE(report.released);
    EXPECT_EQ(rig.stage(), kStageIdle);
    EXPECT_EQ(rig.holder.engine, nullptr);
    EXPECT_FALSE(rig.ctx.saverRunning.load());
}

TEST(PlayerWindowTest, SpacePausesTheShowAndF5SavesAScreenshot) {
    // With the album's own song the loader has its answer at once and plays without delay.
    ShowRig rig("MUSIC=1\r\nALBUM_MUSIC=1\r\n");
    const fs::path album = rig.writeAlbum(test::smallAlbum(/*music=*/true));
    const fs::path shots = rig.ctx.screenshotDir;
    int step = 0;
    bool pausedAndOn = false, shotAndOn = false, resumed = false;
    const ShowReport report = rig.play(album, [&](PlayerWindow& w) {
        switch (step) {
        case 0:
            if (rig.stage() != kStagePlaying || rig.holder.framesDrawn.load() < 3) return false;
            sendKey(w, Qt::Key_Space);
            pausedAndOn = rig.holder.settings.pauseFlag.load() && !w.run().ending();
            sendKey(w, Qt::Key_F5);
            ++step;
            return false;
        case 1:
            if (countFiles(shots, "", ".jpg") == 0) return false;
            shotAndOn = !w.run().ending();
            sendKey(w, Qt::Key_Space);
            resumed = !rig.holder.settings.pauseFlag.load() && !w.run().ending();
            ++step;
            return false;
        default:
            sendClick(w, Qt::RightButton);
            return true;
        }
    });
    EXPECT_TRUE(pausedAndOn);
    EXPECT_TRUE(shotAndOn);
    EXPECT_TRUE(resumed);
    EXPECT_EQ(countFiles(shots, "", ".jpg"), 1);
    EXPECT_EQ(report.lastStage, kStagePlaying);
    EXPECT_GT(report.framesPainted, 0u);
    EXPECT_TRUE(report.released);
    EXPECT_EQ(rig.holder.engine, nullptr);
    EXPECT_FALSE(rig.holder.settings.pauseFlag.load());
    // Nothing of the show is left in the program folder.
    for (const fs::path& f : {rig.ctx.albumMusicFile, rig.ctx.checkFile1, rig.ctx.programDir / "ScreenSave.ini",
                              rig.ctx.programDir / "Photo.ini"})
        EXPECT_FALSE(fs::exists(f)) << f;
    EXPECT_EQ(countFiles(rig.ctx.programDir, "biTmp__"), 0);
}

TEST(PlayerWindowTest, BrokenAlbumSaysSoUntilTheUserComesBack) {
    ShowRig rig("MUSIC=0\r\n");
    const fs::path album = rig.ctx.albumDir / "坏.sc_";
    Bytes bytes = test::buildAlbum(test::smallAlbum());
    bytes.resize(bytes.size() / 2);  // cut short
    test::writeBytes(album, bytes);
    std::string shown;
    const ShowReport report = rig.play(album, [&](PlayerWindow& w) {
        if (w.statusLabel()->text().toStdString() != kLoadFailedText) return false;
        shown = w.statusLabel()->text().toStdString();
        sendKey(w, Qt::Key_Escape);
        return true;
    });
    EXPECT_EQ(shown, kLoadFailedText);
    EXPECT_EQ(report.lastStage, kStageFailed);
    EXPECT_EQ(report.framesDrawn, 0u);
    EXPECT_TRUE(report.released);
    EXPECT_EQ(rig.stage(), kStageIdle);
}

}  // namespace
}  // namespace kalimo
