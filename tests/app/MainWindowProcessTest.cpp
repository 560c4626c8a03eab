// The main program as a user starts it, driven through its control socket: tabs and skin of a
// fresh or a prepared configuration, a second start, Exit, requests the socket refuses, and the
// screensaver page's preview and the launch through the idle watch.
#include "core/ConfigStore.h"
#include "core/FileIO.h"
#include "player/LoaderFixture.h"
#include "platform/ControlClient.h"
#include "shell/ControlProtocol.h"
#include "support/Background.h"
#include "support/TempDir.h"
#include "tests/platform/PrivateBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace kalimo {
namespace {
namespace fs = std::filesystem;
using test::Background;
using test::TempDir;

bool waitUntil(const std::function<bool()>& condition, int ms = 20000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

struct MainWindowProcessTest : ::testing::Test {
    TempDir home, runtime, config;
    fs::path socket;

    void SetUp() override {
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        socket = controlSocketPath(home.path(), runtime.path().c_str(), ::getuid());
    }
    std::vector<std::string> env() const {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        return {"KALIMO_HOME=" + home.path().string(), "XDG_RUNTIME_DIR=" + runtime.path().string(),
                "XDG_CONFIG_HOME=" + config.path().string(), "SDL_AUDIODRIVER=dummy",
                std::string("QT_QPA_PLATFORM=") + (platform && *platform ? platform : "offscreen")};
    }
    // The program's state once it answers (its window is open by then).
    QJsonObject state() {
        QJsonObject out;
        waitUntil([&] {
            const auto answer = platform::sendControlRequest(socket, "state", 3000);
            out = QJsonDocument::fromJson(QByteArray::fromStdString(answer.text)).object();
            return !out.isEmpty() && out["currentPage"].toInt() == 1;
        });
        return out;
    }
    static std::vector<std::string> tabs(const QJsonObject& s) {
        std::vector<std::string> out;
        for (const auto& t : s["tabs"].toArray()) out.push_back(t.toString().toStdString());
        return out;
    }
    int exitThroughSocket(Background& program) {
        EXPECT_EQ(platform::sendControlRequest(socket, "exit").text, "ok\n");
        return program.waitForExit(10000);
    }
};

TEST_F(MainWindowProcessTest, FreshConfigurationShowsFiveTabsAndTheFirstSkin) {
    Background program(KALIMO_BIN, {}, env());
    const QJsonObject s = state();
    ASSERT_FALSE(s.isEmpty()) << "no answer on " << socket;
    EXPECT_EQ(tabs(s), (std::vector<std::string>{"屏幕保护", "相册制作", "主题制作", "背景墙纸", "系统管理"}));
    EXPECT_EQ(s["currentTab"].toString(), "屏幕保护");
    EXPECT_EQ(s["slogan"].toString(), "剧情式的相册屏幕保护，让你的相片动起来!");
    EXPECT_EQ(s["skin"].toInt(), 1);
    EXPECT_TRUE(s["mainVisible"].toBool());
    EXPECT_EQ(s["hideState"].toInt(), 0);
    EXPECT_FALSE(s["saverRunning"].toBool());
    bool mainWindow = false;
    for (const auto& w : s["windows"].toArray()) {
        const QJsonObject o = w.toObject();
        if (o["name"].toString() != "mainWindow") continue;
        mainWindow = true;
        EXPECT_EQ(o["title"].toString(), "Kalimo");
        EXPECT_EQ(o["height"].toInt(), 680);
        EXPECT_TRUE(o["width"].toInt() == 1024 || o["width"].toInt() == 1060);
    }
    EXPECT_TRUE(mainWindow);

    // The socket is the user's alone and takes only its words.
    struct stat st {};
    ASSERT_EQ(::stat(socket.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    for (const char* word : {"rm -rf /", "State", "show exit", ""})
        EXPECT_EQ(platform::sendControlRequest(socket, word).text.rfind("error", 0), 0u) << word;

    EXPECT_EQ(exitThroughSocket(program), 0);
    EXPECT_EQ(ConfigStore(home / "cfty.xl").readString("DownLoad", "FLAG"), "9");
    EXPECT_FALSE(fs::exists(socket));
}

// The Flash probe runs as a child process and its answer reaches the page: a ruffle.js that is no
// player is "missing".
TEST_F(MainWindowProcessTest, FlashProbeAnswersFromItsChildProcess) {
    TempDir ruffle;
    test::writeText(ruffle / "ruffle.js", "// stand-in");
    auto e = env();
    e.push_back("KALIMO_RUFFLE_DIR=" + ruffle.path().string());
    e.push_back("QTWEBENGINE_DISABLE_SANDBOX");
    Background program(KALIMO_BIN, {}, e);
    ASSERT_FALSE(state().isEmpty()) << "no answer on " << socket;
    // The probe gives a player that never answers 90 s.
    EXPECT_TRUE(waitUntil([&] { return state()["saverPage"].toObject()["flashPlayer"].toString() == "missing"; }, 120000))
        << state()["saverPage"].toObject()["flashPlayer"].toString().toStdString();
    EXPECT_EQ(exitThroughSocket(program), 0);
}

// The settings page loads the parameter page into its hidden browser a minute after the start
// (shortened here): the web engine starts then, and as root, where it refuses to run with its
// sandbox, the program itself must have switched the sandbox off, or the whole program ends.
// The web engine itself is not built with the sanitizers: this suite runs in the plain build only.
using MainWindowWebEngineTest = MainWindowProcessTest;

TEST_F(MainWindowWebEngineTest, TheParameterPageLoadsWithoutEndingTheProgramAsRoot) {
    if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "needs Xvfb";
    // On a display of its own, as a user runs it.
    int display = 120;
    while (fs::exists("/tmp/.X" + std::to_string(display) + "-lock") && display < 220) ++display;
    Background xserver("/usr/bin/Xvfb", {":" + std::to_string(display), "-screen", "0", "1366x768x24", "-nolisten", "tcp"}, {});
    ASSERT_TRUE(waitUntil([&] { return fs::exists("/tmp/.X11-unix/X" + std::to_string(display)); })) << "no X server";
    auto e = env();
    e.push_back("DISPLAY=:" + std::to_string(display));
    e.push_back("QT_QPA_PLATFORM=xcb");
    e.push_back("QTWEBENGINE_DISABLE_SANDBOX");  // as a user starts it
    e.push_back("KALIMO_TEST_UPDATE_CHECK_DELAY_MS=500");
    e.push_back("KALIMO_WEB_SITE=http://127.0.0.1:9");  // nothing listens: the load fails at once
    Background program(KALIMO_BIN, {}, e);
    ASSERT_FALSE(state().isEmpty()) << "no answer on " << socket;
    QString check;
    EXPECT_TRUE(waitUntil([&] {
        check = state()["saverPage"].toObject()["updateCheck"].toString();
        return check == "loaded" || check == "recognised" || !program.running();
    }, 60000)) << check.toStdString();
    EXPECT_EQ(check, "loaded");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_TRUE(program.running()) << "the web engine took the program down";
    EXPECT_EQ(exitThroughSocket(program), 0);
}

// A web engine that cannot start is a word on the page, not the end of the program.
TEST_F(MainWindowProcessTest, AWebEngineThatCannotStartIsSaidOnThePage) {
    auto e = env();
    e.push_back("KALIMO_TEST_UPDATE_CHECK_DELAY_MS=200");
    e.push_back("QTWEBENGINEPROCESS_PATH=" + (home / "no-such-helper").string());
    Background program(KALIMO_BIN, {}, e);
    ASSERT_FALSE(state().isEmpty()) << "no answer on " << socket;
    QJsonObject notice;
    EXPECT_TRUE(waitUntil([&] {
        notice = state()["saverPage"].toObject()["controls"].toObject()["webNotice"].toObject();
        return notice["shown"].toBool();
    })) << QJsonDocument(notice).toJson().toStdString();
    EXPECT_TRUE(notice["text"].toString().startsWith("网页组件无法启动")) << notice["text"].toString().toStdString();
    EXPECT_EQ(state()["saverPage"].toObject()["updateCheck"].toString(), "no web engine");
    EXPECT_TRUE(program.running());
    EXPECT_EQ(exitThroughSocket(program), 0);
}

// Where no other program serves org.freedesktop.ScreenSaver the main program does, and other
// programs asking how long the session has been idle get the idle time in seconds.
TEST_F(MainWindowProcessTest, ItsScreenSaverServiceTellsTheSessionIdleTime) {
    static int argc = 1;
    static char name[] = "main_window_process_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    test::PrivateBus bus;
    ASSERT_TRUE(bus.running()) << "dbus-daemon is needed";
    auto e = env();
    e.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus.address());
    e.push_back("XDG_SESSION_TYPE=x11");
    Background program(KALIMO_BIN, {}, e);
    ASSERT_FALSE(state().isEmpty()) << "no answer on " << socket;
    QDBusConnection connection = QDBusConnection::connectToBus(bus.qAddress(), "idle-time-test");
    ASSERT_TRUE(connection.isConnected());
    auto idleSeconds = [&]() -> long long {
        const QDBusMessage reply = connection.call(QDBusMessage::createMethodCall(
            "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
            "GetSessionIdleTime"));
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                   ? reply.arguments()[0].toLongLong()
                   : -1;
    };
    // Nobody touches this session's pointer.
    long long seconds = -1;
    EXPECT_TRUE(waitUntil([&] { return (seconds = idleSeconds()) >= 3; })) << seconds;
    EXPECT_LT(seconds, 120);
    // Reported activity (a video player's SimulateUserActivity) is input: the count starts again.
    connection.call(QDBusMessage::createMethodCall("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                                   "org.freedesktop.ScreenSaver", "SimulateUserActivity"));
    EXPECT_TRUE(waitUntil([&] { return (seconds = idleSeconds()) >= 0 && seconds < 3; }, 5000)) << seconds;
    QDBusConnection::disconnectFromBus("idle-time-test");
    EXPECT_EQ(exitThroughSocket(program), 0);
}

TEST_F(MainWindowProcessTest, DefaultParamAndSkinComeFromTheConfiguration) {
    test::writeText(home / "cfty.xl", "[CONFIG]\r\nDefaultParam=5164083\r\nSKIN_STYLE=4\r\n");
    Background program(KALIMO_BIN, {}, env());
    const QJsonObject s = state();
    EXPECT_EQ(tabs(s), (std::vector<std::string>{"屏幕保护", "相册制作", "主题制作", "背景墙纸", "系统管理",
                                                 "网址导航", "应用平台", "Kalimo频道"}));
    EXPECT_EQ(s["skin"].toInt(), 4);
    EXPECT_EQ(exitThroughSocket(program), 0);
    EXPECT_EQ(ConfigStore(home / "cfty.xl").readString("CONFIG", "SKIN_STYLE"), "4");
}

TEST_F(MainWindowProcessTest, SecondStartShowsTheFirstWindowAndEnds) {
    Background first(KALIMO_BIN, {",-Hide"}, env());
    QJsonObject s = state();
    ASSERT_FALSE(s.isEmpty());
    EXPECT_FALSE(s["mainVisible"].toBool());

    const auto start = std::chrono::steady_clock::now();
    const auto second = test::runProgram(KALIMO_BIN, {}, env());
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, "");
    EXPECT_EQ(second.err, "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(waitUntil([&] { return state()["mainVisible"].toBool(); }));
    s = state();
    EXPECT_EQ(s["hideState"].toInt(), 0);
    EXPECT_TRUE(first.running());

    // The tool is the socket's client too.
    const auto toolState = test::runProgram(KALIMO_TOOL_BIN, {"saver", "state"}, env());
    EXPECT_EQ(toolState.status, 0) << toolState.err;
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(toolState.out)).object()["currentTab"].toString(),
              "屏幕保护");
    const auto bad = test::runProgram(KALIMO_TOOL_BIN, {"saver", "reboot"}, env());
    EXPECT_NE(bad.status, 0);
    const auto exit = test::runProgram(KALIMO_TOOL_BIN, {"saver", "exit"}, env());
    EXPECT_EQ(exit.status, 0) << exit.err;
    EXPECT_EQ(first.waitForExit(10000), 0);
    const auto none = test::runProgram(KALIMO_TOOL_BIN, {"saver", "show"}, env());
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("not running"), std::string::npos) << none.err;
}

// A small album of one screen that the show can load.
Bytes tinyAlbum() {
    test::AlbumRecipe r;
    r.script =
        "[CONFIG]\r\nSCREEN_COUNT=1\r\nBG_COUNT=1\r\nANIMATION_COUNT=0\r\n"
        "[SCREEN_1]\r\nBG=1\r\nFRAME_COUNT=240\r\nPHOTO_COUNT=1\r\nSMALL_COUNT=1\r\n"
        "1_SIZE=0,0,400,300\r\n1_PATH=-300,100,40,0,300,200,0,0\r\n";
    r.backgrounds = {test::solidJpeg(1366, 800, 40, 90, 160)};
    r.photoScales = {0};
    r.photos = {test::solidJpeg(1024, 768, 220, 40, 40)};
    return test::buildAlbum(r);
}

std::vector<std::string> messageBoxTexts(const QJsonObject& s) {
    std::vector<std::string> out;
    for (const auto& b : s["saverPage"].toObject()["messageBoxes"].toArray())
        out.push_back(b.toObject()["text"].toString().toStdString());
    return out;
}

TEST_F(MainWindowProcessTest, PreviewChecksTheChoiceAndTheLaunchPlaysTheChosenAlbum) {
    fs::create_directories(home / "Data" / "屏保相册");
    ASSERT_TRUE(writeFileAtomic(home / "Data" / "屏保相册" / "家庭.sc_", tinyAlbum()));
    {
        // "无" chosen: the preview says so and starts nothing.
        test::writeText(home / "cfty.xl", "[CONFIG]\r\nLAST_TYPE=0\r\nLAST_SEL_1=\r\n");
        Background program(KALIMO_BIN, {}, env());
        ASSERT_FALSE(state().isEmpty());
        EXPECT_EQ(platform::sendControlRequest(socket, "preview").text, "ok\n");
        QJsonObject s;
        EXPECT_TRUE(waitUntil([&] {
            s = state();
            return !messageBoxTexts(s).empty();
        }));
        EXPECT_EQ(messageBoxTexts(s), std::vector<std::string>{"请选择屏幕保护文件!"});
        // Qt's own button reads in Chinese too.
        const QJsonArray buttons = s["saverPage"].toObject()["messageBoxes"].toArray()[0].toObject()["buttons"].toArray();
        EXPECT_EQ(buttons, QJsonArray{"确定"});
        EXPECT_FALSE(s["saverRunning"].toBool());
        EXPECT_EQ(exitThroughSocket(program), 0);
    }
    {
        // The album chosen: a launch plays it, and the idle watch reports the launch.
        test::writeText(home / "cfty.xl", "[CONFIG]\r\nLAST_TYPE=0\r\nLAST_SEL_1=家庭\r\n");
        // The album alone, without a Flash clip: the web engine crashes on the offscreen platform.
        TempDir noRuffle;
        auto e = env();
        e.push_back("KALIMO_RUFFLE_DIR=" + noRuffle.path().string());
        Background program(KALIMO_BIN, {}, e);
        ASSERT_FALSE(state().isEmpty());
        EXPECT_EQ(platform::sendControlRequest(socket, "launch").text, "ok\n");
        QJsonObject s;
        EXPECT_TRUE(waitUntil([&] {
            s = state();
            return s["saverRunning"].toBool() &&
                   s["idleWatch"].toObject()["lastLaunchToWindowsMs"].toInt(-1) >= 0;
        })) << QJsonDocument(s).toJson().toStdString();
        EXPECT_TRUE(s["idleWatch"].toObject()["showRunning"].toBool());
        EXPECT_EQ(exitThroughSocket(program), 0);
    }
}

}  // namespace
}  // namespace kalimo
