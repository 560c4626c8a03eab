// The main window and its small windows in one process (offscreen): tabs and pages, skins written
// and read back, closing with and without the close hint, the settings window and the autostart
// entry, the download button.
#include "core/Process.h"
#include "shell/Skin.h"
#include "support/TempDir.h"
#include "ui/MainWindow.h"
#include "ui/ShellDialogs.h"
#include "ui/UpdateDialog.h"
#include "saver/IdleSource.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace kalimo {
namespace {
namespace fs = std::filesystem;

void ensureApplication() {
    static int argc = 1;
    static char name[] = "kalimo_ui_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

// Runs `action` on the first visible top-level window named `name` once it is up (for modal ones).
void whenWindowShows(const QString& name, std::function<void(QWidget*)> action) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, name, action] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == name && w->isVisible()) {
                poll->stop();
                poll->deleteLater();
                action(w);
                return;
            }
        }
    });
    poll->start(10);
}

struct MainWindowTest : ::testing::Test {
    test::TempDir dir;
    AppContext ctx;
    RecordingProcess process;
    bool tray = true;

    void SetUp() override {
        ensureApplication();
        setPaths(ctx, dir.path());
        ctx.executablePath = "/opt/kalimo/kalimo";
        ctx.executableName = "kalimo";
    }
    MainWindowSetup setup() {
        MainWindowSetup s;
        s.context = &ctx;
        s.process = &process;
        s.trayAvailable = [this] { return tray; };
        s.autostart = [this] { return AutostartEntry(dir / "autostart", ctx.executablePath); };
        return s;
    }
    std::string config() { return test::readText(ctx.configFile); }
};

TEST_F(MainWindowTest, OpensOnTheScreensaverPageWithTheFirstSkin) {
    MainWindow window(setup());
    window.open();
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.size(), QSize(1024, 680));
    EXPECT_EQ(window.windowTitle(), "Kalimo");
    EXPECT_EQ(window.findChild<QLabel*>("titleLine")->text(), "Kalimo 1.0");
    EXPECT_EQ(window.findChild<QLabel*>("sloganLine")->text(), "剧情式的相册屏幕保护，让你的相片动起来!");
    EXPECT_TRUE(window.findChild<QPushButton*>("tab1")->isChecked());
    EXPECT_TRUE(window.findChild<QScrollArea*>("page1")->isVisible());
    EXPECT_FALSE(window.findChild<QScrollArea*>("page2")->isVisible());
    EXPECT_FALSE(window.findChild<QPushButton*>("tab6")->isVisible());  // hidden without DefaultParam
    EXPECT_EQ(window.findChild<QPushButton*>("closeButton")->toolTip(), "关闭");

    // The first paint applies the stored skin (none: the first) and writes it.
    const QImage face = window.grab().toImage();
    EXPECT_EQ(window.skin(), 1);
    EXPECT_NE(config().find("SKIN_STYLE=1"), std::string::npos);
    EXPECT_EQ(face.pixelColor(200, 1), QColor(229, 237, 253));  // row 1 of the light-blue band
    EXPECT_EQ(face.pixelColor(0, 300), QColor(130, 130, 130));  // outline

    // Pressing another tab switches page and slogan; pressing it again changes nothing.
    window.findChild<QPushButton*>("tab5")->click();
    EXPECT_TRUE(window.findChild<QScrollArea*>("page5")->isVisible());
    EXPECT_FALSE(window.findChild<QScrollArea*>("page1")->isVisible());
    EXPECT_FALSE(window.findChild<QPushButton*>("tab1")->isChecked());
    window.findChild<QPushButton*>("tab5")->click();
    EXPECT_TRUE(window.findChild<QPushButton*>("tab5")->isChecked());
    EXPECT_EQ(window.rules().currentPage(), 5);

    // Esc and Enter do not close or hide it.
    for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&window, &press);
    }
    EXPECT_TRUE(window.isVisible());
}

TEST_F(MainWindowTest, ExtraTabsAndASavedSkinSurviveANewWindow) {
    test::writeText(ctx.configFile, "[CONFIG]\r\nDefaultParam=5164083\r\n");
    {
        MainWindow window(setup());
        window.open();
        window.grab();
        EXPECT_NE(window.findChild<QPushButton*>("tab8"), nullptr);
        EXPECT_EQ(window.findChild<QPushButton*>("tab8")->geometry(), QRect(4 + 80 * 7, 24, 80, 26));
        window.openSkinWindow();
        auto* skinWindow = window.findChild<QDialog*>("skinWindow");
        ASSERT_NE(skinWindow, nullptr);
        EXPECT_EQ(skinWindow->windowTitle(), "更换皮肤");
        skinWindow->findChild<QPushButton*>("skinButton3")->click();
        EXPECT_EQ(window.skin(), 3);
        EXPECT_NE(config().find("SKIN_STYLE=3"), std::string::npos);
        EXPECT_EQ(window.grab().toImage().pixelColor(300, 1), QColor(61, 220, 120));
        EXPECT_TRUE(skinWindow->isVisible());  // stays open for the next try
    }
    MainWindow again(setup());
    again.open();
    const QImage face = again.grab().toImage();
    EXPECT_EQ(again.skin(), 3);
    EXPECT_EQ(face.pixelColor(300, 2), QColor(62, 220, 121));
}

// DefaultParam "1" from the parameter page: the three extra tabs come at once, after "系统管理".
TEST_F(MainWindowTest, ExtraTabsAppearWhileRunning) {
    MainWindow window(setup());
    window.open();
    EXPECT_FALSE(window.findChild<QPushButton*>("tab8")->isVisible());
    window.showHiddenTabs();
    for (int page : {6, 7, 8}) EXPECT_TRUE(window.findChild<QPushButton*>(QString("tab%1").arg(page))->isVisible());
    EXPECT_EQ(window.findChild<QPushButton*>("tab8")->geometry(), QRect(4 + 80 * 7, 24, 80, 26));
    window.findChild<QPushButton*>("tab8")->click();
    EXPECT_EQ(window.rules().currentPage(), 8);
    EXPECT_EQ(window.describeState()["tabs"].toArray().size(), 8);
}

// "Kalimo官网" opens the site's home (without a site, the offline page that says how to set one)
// and never fails silently: no program to open it is said.
TEST_F(MainWindowTest, SiteLinkSaysWhyNothingOpened) {
    struct Case {
        const char* webBase;
        bool openerWorks;
        const char* box;  // nullptr: none
    };
    const Case cases[] = {
        {"http://127.0.0.1:8000/SubPage/", true, nullptr},
        {"http://127.0.0.1:8000/SubPage/", false, "openFailedBox"},
        {"", false, "openFailedBox"},
    };
    for (const Case& c : cases) {
        ctx.webBase = c.webBase;
        process.succeed = c.openerWorks;
        process.calls.clear();
        MainWindow window(setup());
        window.open();
        QString shown;
        if (c.box)
            whenWindowShows(c.box, [&](QWidget* box) {
                shown = box->objectName();
                static_cast<QMessageBox*>(box)->accept();
            });
        emit window.findChild<QLabel*>("siteLink")->linkActivated("site");
        EXPECT_EQ(shown.toStdString(), c.box ? c.box : "") << c.webBase;
        ASSERT_EQ(process.calls.size(), 1u);
        const std::string target = process.calls[0].args[0];
        if (*c.webBase) EXPECT_EQ(target, "http://127.0.0.1:8000/");
        else EXPECT_EQ(target.rfind("file://", 0), 0u) << target;
    }
    process.succeed = true;
}

// Esc and Enter in "软件更新下载" neither press a button nor close it (both of which end the program).
TEST_F(MainWindowTest, UpdateDialogIgnoresEscAndEnter) {
    int opened = 0;
    ui::UpdateDialog dialog("http://127.0.0.1:8000/", [&](const std::string&) { ++opened; }, {});
    bool stillOpen = false;
    QTimer::singleShot(0, &dialog, [&] {
        for (const char* focus : {"updateButton", "cancelButton"}) {
            dialog.findChild<QPushButton*>(focus)->setFocus();
            for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, &press);
            }
        }
        stillOpen = dialog.isVisible();
        dialog.done(7);
    });
    EXPECT_EQ(dialog.exec(), 7);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(opened, 0);
}

TEST_F(MainWindowTest, ClosingHidesOrAsksOrEnds) {
    {
        MainWindow window(setup());
        window.open();
        int exits = 0;
        QObject::connect(&window, &MainWindow::exitRequested, [&] { ++exits; });
        window.close();
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(ctx.mainVisible);
        EXPECT_EQ(exits, 0);
    }
    {
        // No tray: the window goes to the task bar, it is not hidden.
        tray = false;
        MainWindow window(setup());
        window.open();
        window.findChild<QPushButton*>("closeButton")->click();
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(window.isMinimized());
        tray = true;
    }
    {
        // The close hint: "退出程序" chosen, "不再询问" left ticked.
        test::writeText(ctx.configFile, "[CONFIG]\r\nAppCloseHint=1\r\n");
        MainWindow window(setup());
        window.open();
        int exits = 0;
        QObject::connect(&window, &MainWindow::exitRequested, [&] { ++exits; });
        bool refused = false;
        whenWindowShows("closeHintWindow", [&](QWidget* hint) {
            EXPECT_EQ(hint->windowTitle(), "关闭提示");
            EXPECT_TRUE(hint->findChild<QRadioButton*>("closeHideChoice")->isChecked());
            EXPECT_TRUE(hint->findChild<QCheckBox*>("dontAskBox")->isChecked());
            hint->close();  // refused until confirmed
            refused = hint->isVisible();
            hint->findChild<QRadioButton*>("closeExitChoice")->click();
            hint->findChild<QPushButton*>("confirmButton")->click();
        });
        window.findChild<QPushButton*>("closeButton")->click();
        EXPECT_TRUE(refused);
        EXPECT_EQ(exits, 1);
        EXPECT_NE(config().find("AppCloseAction=1"), std::string::npos);
        EXPECT_EQ(config().find("AppCloseHint"), std::string::npos);
    }
}

TEST_F(MainWindowTest, SettingsWindowWritesAndRemovesTheAutostartEntry) {
    Settings settings(ctx.configFile);
    const fs::path entry = dir / "autostart" / "kalimo.desktop";
    {
        SettingsDialog dialog(settings, AutostartEntry(dir / "autostart", ctx.executablePath));
        EXPECT_EQ(dialog.windowTitle(), "设置");
        EXPECT_FALSE(dialog.findChild<QCheckBox*>("autostartBox")->isChecked());
        EXPECT_TRUE(dialog.findChild<QRadioButton*>("closeHideChoice")->isChecked());
        dialog.findChild<QCheckBox*>("autostartBox")->setChecked(true);
        dialog.findChild<QRadioButton*>("closeExitChoice")->setChecked(true);
        EXPECT_TRUE(dialog.apply());
    }
    EXPECT_NE(test::readText(entry).find("Exec=/opt/kalimo/kalimo ,-Hide"), std::string::npos);
    EXPECT_NE(config().find("AutoBoot=1"), std::string::npos);
    EXPECT_NE(config().find("AppCloseAction=1"), std::string::npos);
    {
        SettingsDialog dialog(settings, AutostartEntry(dir / "autostart", ctx.executablePath));
        EXPECT_TRUE(dialog.findChild<QCheckBox*>("autostartBox")->isChecked());
        EXPECT_TRUE(dialog.findChild<QRadioButton*>("closeExitChoice")->isChecked());
        dialog.findChild<QCheckBox*>("autostartBox")->setChecked(false);
        EXPECT_TRUE(dialog.apply());
    }
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_EQ(config().find("AutoBoot"), std::string::npos);

    // An autostart folder that cannot be made: a message, AutoBoot unchanged, the box unticked.
    test::writeText(dir / "blocked", "a file");
    SettingsDialog dialog(settings, AutostartEntry(dir / "blocked", ctx.executablePath));
    dialog.findChild<QCheckBox*>("autostartBox")->setChecked(true);
    QString message;
    whenWindowShows("noticeBox", [&](QWidget* box) {
        message = static_cast<QMessageBox*>(box)->text();
        EXPECT_EQ(box->windowTitle(), "提示");
        static_cast<QMessageBox*>(box)->accept();
    });
    EXPECT_FALSE(dialog.apply());
    EXPECT_TRUE(message.contains("失败")) << message.toStdString();
    EXPECT_FALSE(dialog.findChild<QCheckBox*>("autostartBox")->isChecked());
    EXPECT_EQ(config().find("AutoBoot"), std::string::npos);
}

// The session of the "锁屏" group in tests: programs of the test's own folder really run, anything
// else (loginctl, xdg-screensaver) is not found, and the bus is a fake one, so the real session is
// never locked.
class TestFolderSession : public FakeIdleSource {
public:
    explicit TestFolderSession(fs::path folder) : folder_(std::move(folder)) {}
    RunOutcome runProgram(const std::string& program, const std::vector<std::string>& args, int waitMs) override {
        ran.push_back({program, args});
        const fs::path file = program.find('/') == std::string::npos ? folder_ / program : fs::path(program);
        if (file.parent_path() != folder_) return {};
        QProcess p;
        QStringList list;
        for (const std::string& a : args) list << QString::fromStdString(a);
        p.start(QString::fromStdString(file.string()), list);
        if (!p.waitForStarted(waitMs)) return {};
        if (!p.waitForFinished(waitMs)) return {true, false, -1};
        return {true, true, p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1};
    }

private:
    fs::path folder_;
};

// A PATH of the test's own for the length of a test.
struct PathForTest {
    std::string before;
    explicit PathForTest(const fs::path& folder) {
        if (const char* p = std::getenv("PATH")) before = p;
        ::setenv("PATH", folder.c_str(), 1);
    }
    ~PathForTest() { ::setenv("PATH", before.c_str(), 1); }
};

TEST_F(MainWindowTest, SettingsWindowSetsAndTriesTheLockCommand) {
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    test::writeText(bin / "marklock", "#!/bin/sh\necho locked > \"$1\"\n");
    ::chmod((bin / "marklock").c_str(), 0755);
    PathForTest path(bin);
    const fs::path marker = dir / "locked marker";
    int sessions = 0;
    MainWindowSetup s = setup();
    s.lockSession = [&]() -> std::unique_ptr<IdleSource> {
        ++sessions;
        auto session = std::make_unique<TestFolderSession>(bin);
        session->dbusLockAnswers = true;  // a desktop screensaver service is there
        return session;
    };
    MainWindow window(s);
    window.open();

    QStringList notices;
    QString statusAtOpen, statusAfterTyping;
    auto answerNotice = [&] {
        whenWindowShows("noticeBox", [&](QWidget* box) {
            notices << static_cast<QMessageBox*>(box)->text();
            static_cast<QMessageBox*>(box)->accept();
        });
    };
    whenWindowShows("settingsWindow", [&](QWidget* w) {
        auto* status = w->findChild<QLabel*>("lockStatusLabel");
        auto* edit = w->findChild<QLineEdit*>("lockCommandEdit");
        auto* tryButton = w->findChild<QPushButton*>("tryLockButton");
        ASSERT_TRUE(status && edit && tryButton);
        statusAtOpen = status->text();
        EXPECT_EQ(edit->text(), "");

        // A program that is nowhere: refused by "试一试" and by "应 用", nothing run.
        edit->setText("xsecurelock");
        answerNotice();
        tryButton->click();
        answerNotice();
        w->findChild<QPushButton*>("applyButton")->click();
        EXPECT_TRUE(w->isVisible());

        edit->setText(QString::fromStdString("marklock \"" + marker.string() + "\""));
        emit edit->editingFinished();
        statusAfterTyping = status->text();
        answerNotice();
        tryButton->click();
        EXPECT_TRUE(fs::exists(marker));
        w->findChild<QPushButton*>("applyButton")->click();
    });
    window.findChild<QPushButton*>("settingsButton")->click();

    EXPECT_EQ(sessions, 1);
    EXPECT_TRUE(statusAtOpen.contains("正在使用：桌面的屏幕保护服务")) << statusAtOpen.toStdString();
    EXPECT_TRUE(statusAfterTyping.startsWith("正在使用：锁屏命令 marklock")) << statusAfterTyping.toStdString();
    ASSERT_EQ(notices.size(), 3);
    EXPECT_TRUE(notices[0].contains("找不到锁屏程序：xsecurelock")) << notices[0].toStdString();
    EXPECT_TRUE(notices[1].contains("找不到锁屏程序：xsecurelock")) << notices[1].toStdString();
    EXPECT_EQ(notices[2], "锁屏成功，使用的是：锁屏命令");
    EXPECT_EQ(test::readText(marker), "locked\n");
    EXPECT_NE(config().find("LOCK_COMMAND=marklock \"" + marker.string() + "\""), std::string::npos) << config();

    // Opened again, the window shows the stored command in use.
    whenWindowShows("settingsWindow", [&](QWidget* w) {
        EXPECT_EQ(w->findChild<QLineEdit*>("lockCommandEdit")->text().toStdString(),
                  "marklock \"" + marker.string() + "\"");
        statusAtOpen = w->findChild<QLabel*>("lockStatusLabel")->text();
        w->findChild<QPushButton*>("cancelButton")->click();
    });
    window.findChild<QPushButton*>("settingsButton")->click();
    EXPECT_TRUE(statusAtOpen.startsWith("正在使用：锁屏命令")) << statusAtOpen.toStdString();
}

TEST_F(MainWindowTest, DownloadStartsTheDownloadRole) {
    MainWindow window(setup());
    window.open();
    window.findChild<QPushButton*>("downloadButton")->click();
    ASSERT_EQ(process.calls.size(), 1u);
    EXPECT_EQ(process.calls[0].kind, "self");
    EXPECT_EQ(process.calls[0].args, std::vector<std::string>{" ,-DLFile"});
    EXPECT_NE(config().find("[DownLoad]"), std::string::npos);
    EXPECT_NE(config().find("FLAG=1"), std::string::npos);
}

TEST_F(MainWindowTest, StateDescribesTheWindow) {
    MainWindow window(setup());
    window.open();
    window.grab();
    const QJsonObject state = window.describeState();
    EXPECT_EQ(state["currentTab"].toString(), "屏幕保护");
    EXPECT_EQ(state["tabs"].toArray().size(), 5);
    EXPECT_EQ(state["skin"].toInt(), 1);
    EXPECT_TRUE(state["mainVisible"].toBool());
    bool found = false;
    for (const auto& w : state["windows"].toArray())
        found = found || (w.toObject()["name"].toString() == "mainWindow" && w.toObject()["width"].toInt() == 1024);
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace kalimo
