// The screensaver page as a user meets it: real widgets offscreen, the real configuration and
// playlist files, and for ">" a real music worker on SDL's dummy driver.
#include "ui/SaverPage.h"

#include "core/ConfigStore.h"
#include "platform/audio/SdlMpg123Audio.h"
#include "saver/CMusicThread.h"
#include "saver/Mp3Fixtures.h"
#include "support/TempDir.h"
#include "support/Application.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QJsonArray>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace kalimo {
namespace {
namespace fs = std::filesystem;
using test::TempDir;

struct SaverPageTest : ::testing::Test {
    TempDir dir;
    std::shared_ptr<MusicControl> music = std::make_shared<MusicControl>();
    std::unique_ptr<SaverPageModel> model;
    std::unique_ptr<SaverPage> page;
    std::vector<PreviewResult> started;

    SaverPageTest() {
        test::application<QApplication>();
        fs::create_directories(dir / "albums");
        fs::create_directories(dir / "flash");
    }
    // The Flash probe's answer and how long it takes (Ruffle needs seconds on a busy machine).
    bool flashAnswer = false;
    int flashDelayMs = 0;

    fs::path configFile = dir / "cfty.xl";
    Clock* clock = nullptr;  // the page's own steady clock when null
    void open() {
        SaverPageSetup s;
        s.configFile = configFile;
        s.clock = clock;
        s.playlistFile = dir / "msc.xl";
        s.albumDir = dir / "albums";
        s.flashDir = dir / "flash";
        s.music = music;
        s.modes = {{1366, 768}};
        model = std::make_unique<SaverPageModel>(s);
        model->open();
        SaverPageServices services;
        services.probeFlash = [this](std::function<void(bool)> done) {
            QTimer::singleShot(flashDelayMs, [done, answer = flashAnswer] { done(answer); });
        };
        services.startShow = [this](const PreviewResult& r) { started.push_back(r); };
        page = std::make_unique<SaverPage>(*model, services);
        page->resize(1000, 560);
        page->show();
        QApplication::processEvents();
    }
    QJsonObject control(const char* name) { return page->describe()["controls"].toObject()[name].toObject(); }
    void click(const char* name) {
        auto* b = page->findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    std::string config(const char* key) { return ConfigStore(dir / "cfty.xl").readString("CONFIG", key); }
};

// The tab's web page (and the parameter page) has a column of its own: at the window's sizes it
// lies over none of the playlist's controls, and "×" closes it.
TEST_F(SaverPageTest, TheWebColumnLeavesThePlaylistFree) {
    open();
    auto* panel = page->webPanel();
    ASSERT_NE(panel, nullptr);
    const char* controls[] = {"songList", "addFile",  "addFolder", "deleteFile", "deleteAll", "moveTop", "moveUp",
                              "moveDown", "moveBottom", "play",   "stop",       "previous",  "next",    "progress",
                              "volume",   "musicRandom", "preview"};
    for (QSize size : {QSize(1050, 615), QSize(1356, 700)}) {
        page->resize(size);
        QApplication::processEvents();
        const QRect web(panel->mapTo(page.get(), QPoint(0, 0)), panel->size());
        EXPECT_TRUE(panel->isVisible());
        EXPECT_GE(web.width(), 260) << size.width();
        EXPECT_LE(web.right(), size.width()) << size.width();
        for (const char* name : controls) {
            auto* w = page->findChild<QWidget*>(name);
            ASSERT_NE(w, nullptr) << name;
            const QRect r(w->mapTo(page.get(), QPoint(0, 0)), w->size());
            EXPECT_TRUE(w->isVisible()) << name;
            EXPECT_FALSE(web.intersects(r)) << name << " at width " << size.width();
        }
    }
    click("closeWebPanel");
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(page->findChild<QWidget*>("deleteAll")->isVisible());
}

TEST_F(SaverPageTest, AlbumsAreListedOldestFirstWithTheSavedOneSelected) {
    const std::pair<const char*, int> albums[] = {{"Spring.sc_", 30}, {"Summer.sc_", 3000}, {"Winter.sc_", 300}};
    for (auto [name, age] : albums) {
        test::writeText(dir / "albums" / name, "x");
        fs::last_write_time(dir / "albums" / name, fs::file_time_type::clock::now() - std::chrono::seconds(age));
    }
    ConfigStore(dir / "cfty.xl").writeString("CONFIG", "LAST_SEL_1", "Winter");
    open();
    QJsonObject file = control("saverFile");
    EXPECT_EQ(file["items"].toArray(), (QJsonArray{"无", "随机", "Summer", "Winter", "Spring"}));
    EXPECT_EQ(file["value"].toString(), "Winter");
    EXPECT_TRUE(file["visible"].toBool());
    EXPECT_EQ(page->describe()["type"].toString(), "album");
}

TEST_F(SaverPageTest, FlashButtonSavesTheTypeAndHidesTheAlbumControls) {
    open();
    EXPECT_TRUE(control("effect")["visible"].toBool());
    EXPECT_FALSE(control("flashScale")["visible"].toBool());
    EXPECT_FALSE(control("typeChannel")["visible"].toBool());
    EXPECT_FALSE(control("resolution")["visible"].toBool());
    click("typeFlash");
    EXPECT_EQ(config("LAST_TYPE"), "1");
    for (const char* hidden : {"effect", "photoTime", "photoOrderList", "photoOrderRandom", "alphaEffect", "albumMusic"})
        EXPECT_FALSE(control(hidden)["visible"].toBool()) << hidden;
    EXPECT_TRUE(control("flashScale")["visible"].toBool());
    EXPECT_TRUE(control("typeFlash")["checked"].toBool());
    EXPECT_FALSE(control("typeAlbum")["checked"].toBool());
    // Pressed again: it stays pressed.
    click("typeFlash");
    EXPECT_TRUE(control("typeFlash")["checked"].toBool());
}

TEST_F(SaverPageTest, PreviewWithoutAFileSaysSo) {
    open();
    QJsonArray seen;
    QTimer::singleShot(100, [&] {
        seen = page->describe()["messageBoxes"].toArray();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w)) box->accept();
    });
    click("preview");
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].toObject()["title"].toString(), "提示");
    EXPECT_EQ(seen[0].toObject()["text"].toString(), "请选择屏幕保护文件!");
    EXPECT_TRUE(started.empty());
}

// A change is saved as soon as the page goes out of sight (the main window into the tray, another
// tab), not left for the 30 s timer.
TEST_F(SaverPageTest, AChangeIsSavedWhenThePageHides) {
    open();
    page->findChild<QCheckBox*>("password")->click();
    EXPECT_EQ(config("PASSWORD"), "");  // the timer saves only every 30 s
    page->hide();
    EXPECT_EQ(config("PASSWORD"), "1");
}

// A save that fails is said once, and the page keeps trying until the settings are written. The
// settings file's folder is a file here: the write fails as it does on a full disk.
TEST_F(SaverPageTest, AFailedSaveIsSaidOnceAndTriedAgainUntilItWorks) {
    test::writeText(dir / "blocked", "a file where the folder should be");
    configFile = dir / "blocked" / "cfty.xl";
    FakeClock fakeClock;
    clock = &fakeClock;
    open();
    QStringList said;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                said << box->text();
                box->accept();
            }
    });
    closer.start(20);
    page->findChild<QCheckBox*>("password")->click();
    page->hide();
    // The next tick says it; the tries after it fail without a word.
    EXPECT_TRUE(test::pumpUntil([&] { return !said.isEmpty(); }, 5000));
    for (int retry = 0; retry < 2; ++retry) {
        fakeClock.advance(kSaveRetryMs);
        test::pump(2 * kPageTimerMs);
    }
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith("屏保设置保存失败！")) << said[0].toStdString();
    EXPECT_TRUE(said[0].contains("cfty.xl")) << said[0].toStdString();
    EXPECT_TRUE(model->values().password);  // the tick stays as the user set it
    EXPECT_TRUE(model->saveFailing());

    // Room again: the next try writes it, without a word.
    fs::remove(dir / "blocked");
    fs::create_directories(dir / "blocked");
    fakeClock.advance(kSaveRetryMs);
    EXPECT_TRUE(test::pumpUntil([&] { return ConfigStore(configFile).readString("CONFIG", "PASSWORD") == "1"; }, 5000));
    EXPECT_EQ(said.size(), 1);
    EXPECT_FALSE(model->saveFailing());

    // At Exit there is no later: a failed save is said there whatever was said before.
    fs::remove_all(dir / "blocked");
    test::writeText(dir / "blocked", "full again");
    const PageMessage lost = model->saveAtExit();
    EXPECT_TRUE(lost.warning);
    EXPECT_EQ(lost.text.rfind("屏保设置保存失败，这次的更改没有保存！", 0), 0u) << lost.text;
}

TEST_F(SaverPageTest, FlashPreviewWaitsForTheProbeBeforeSayingThereIsNoPlayer) {
    test::writeText(dir / "flash" / "movie.swf", "x");
    ConfigStore(dir / "cfty.xl").writeString("CONFIG", "LAST_SEL_2", "movie");
    ConfigStore(dir / "cfty.xl").writeString("CONFIG", "LAST_TYPE", "1");
    flashAnswer = true;
    flashDelayMs = 1500;
    open();
    bool boxSeen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                boxSeen = true;
                box->accept();
            }
    });
    watch.start(50);
    click("preview");  // at once, long before the probe has answered
    EXPECT_FALSE(boxSeen);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].type, kSaverFlash);
    EXPECT_EQ(started[0].file, dir / "flash" / "movie.swf");
}

TEST_F(SaverPageTest, ThePageSwallowsEnterEscapeSpaceAndRightClicks) {
    open();
    auto* box = page->findChild<QCheckBox*>("password");
    box->setFocus();
    auto press = [&](int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier), up(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(box, &down);
        QApplication::sendEvent(box, &up);
    };
    auto click = [&](Qt::MouseButton button) {
        const QPointF at(5, box->height() / 2.0);
        QMouseEvent down(QEvent::MouseButtonPress, at, box->mapToGlobal(at), button, button, Qt::NoModifier);
        QMouseEvent up(QEvent::MouseButtonRelease, at, box->mapToGlobal(at), button, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(box, &down);
        QApplication::sendEvent(box, &up);
    };
    for (int key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Escape}) {
        press(key);
        EXPECT_FALSE(box->isChecked()) << key;
    }
    click(Qt::RightButton);
    EXPECT_FALSE(box->isChecked());
    press(Qt::Key_A);  // any other key is not the page's
    click(Qt::LeftButton);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(model->values().password);
}

TEST_F(SaverPageTest, PlayStartsTheFirstPlayableSong) {
    auto broken = test::makeMp3(dir.path(), "broken.mp3", {.seconds = 1.0});
    auto good = test::makeMp3(dir.path(), "good.mp3", {.seconds = 3.0, .title = "Tone", .artist = "Kalimo"});
    ASSERT_TRUE(PlaylistFile(dir / "msc.xl").write({{broken.string(), "-:- ", "2"}, {good.string(), "0:03", "1"}}));
    auto quit = std::make_shared<std::atomic<int>>(0);
    CMusicThread worker({music, quit, dir / "TempAlbumMp3.mp3", &platform::makeSystemAudio});
    ASSERT_TRUE(worker.start());
    open();
    EXPECT_EQ(page->describe()["songs"].toArray().size(), 2);
    page->findChild<QTreeWidget*>("songList")->clearSelection();
    click("play");  // row 0 cannot play: the player moves on to the next playable song
    EXPECT_TRUE(test::pumpUntil([&] { return control("songLabel")["text"].toString() == "2.Kalimo - Tone"; }, 5000));
    EXPECT_EQ(music->currentSong(), good.string());
    EXPECT_EQ(control("play")["text"].toString(), "||");
    EXPECT_TRUE(page->describe()["songs"].toArray()[1].toObject()["selected"].toBool());
    click("stop");
    EXPECT_TRUE(test::pumpUntil([&] { return music->state == MusicCommand::Idle && music->pendingRequest() == MusicCommand::Idle; }, 5000));
    *quit = 1;
}

}  // namespace
}  // namespace kalimo
