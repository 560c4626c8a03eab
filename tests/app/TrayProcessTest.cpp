// The tray icon over D-Bus: a small StatusNotifier watcher on a private session bus, the program on
// a private X server. The test reads the icon's menu as a tray host would, opens it, clicks the
// icon and picks "退出".
#include "core/ConfigStore.h"
#include "platform/ControlClient.h"
#include "shell/ControlProtocol.h"
#include "support/Background.h"
#include "support/TempDir.h"
#include "support/PrivateBus.h"
#include "support/Application.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace kalimo {
namespace {
namespace fs = std::filesystem;

constexpr char kWatcherService[] = "org.kde.StatusNotifierWatcher";

// Just enough of a StatusNotifier watcher for Qt to put its icon there.
class Watcher : public QDBusVirtualObject {
public:
    // Bus name of the registered item; the watcher answers on a thread of its own.
    QString item() const {
        std::lock_guard lock(mutex_);
        return item_;
    }

    QString introspect(const QString&) const override {
        return R"(<interface name="org.kde.StatusNotifierWatcher">
<method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
<method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
<property name="RegisteredStatusNotifierItems" type="as" access="read"/>
<property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
<property name="ProtocolVersion" type="i" access="read"/>
</interface>)";
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        if (member == "RegisterStatusNotifierItem") {
            const QString name = message.arguments().value(0).toString();
            std::lock_guard lock(mutex_);
            item_ = name.startsWith('/') || name.isEmpty() ? message.service() : name;
            connection.send(message.createReply());
            return true;
        }
        if (member == "RegisterStatusNotifierHost") {
            connection.send(message.createReply());
            return true;
        }
        if (message.interface() == "org.freedesktop.DBus.Properties") {
            const std::map<QString, QVariant> values{{"IsStatusNotifierHostRegistered", true},
                                                     {"ProtocolVersion", 0},
                                                     {"RegisteredStatusNotifierItems", QStringList{item()}}};
            if (member == "Get") {
                const auto it = values.find(message.arguments().value(1).toString());
                if (it == values.end()) return false;
                connection.send(message.createReply(QVariant::fromValue(QDBusVariant(it->second))));
                return true;
            }
            if (member == "GetAll") {
                QVariantMap all;
                for (const auto& [k, v] : values) all.insert(k, v);
                connection.send(message.createReply(QVariant(all)));
                return true;
            }
        }
        return false;
    }

private:
    mutable std::mutex mutex_;
    QString item_;
};

struct MenuEntry {
    int id;
    QString label;
};

void readLayout(const QDBusArgument& arg, std::vector<MenuEntry>& out) {
    int id = 0;
    QVariantMap properties;
    arg.beginStructure();
    arg >> id >> properties;
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        readLayout(child.variant().value<QDBusArgument>(), out);
    }
    arg.endArray();
    arg.endStructure();
    out.push_back({id, properties.value("label").toString()});
}

TEST(TrayProcessTest, StatusNotifierHostReadsAndUsesTheMenu) {
    if (!fs::exists("/usr/bin/Xvfb") || !fs::exists("/usr/bin/dbus-daemon")) GTEST_SKIP() << "needs Xvfb and dbus-daemon";
    test::application<QCoreApplication>();

    test::TempDir home, runtime, config;
    int display = 90;
    while (fs::exists("/tmp/.X" + std::to_string(display) + "-lock") && display < 190) ++display;
    test::Background xserver("/usr/bin/Xvfb", {":" + std::to_string(display), "-screen", "0", "1366x768x24", "-nolisten", "tcp"}, {});
    const fs::path xsocket = "/tmp/.X11-unix/X" + std::to_string(display);
    ASSERT_TRUE(test::pumpUntil([&] { return fs::exists(xsocket); }, 20000)) << "no X server";

    test::PrivateBus bus(test::PrivateBus::For::ChildrenOnly);
    ASSERT_TRUE(bus.running()) << "dbus-daemon did not start";
    const std::string address = bus.address();

    QDBusConnection connection = QDBusConnection::connectToBus(QString::fromStdString(address), "watcher");
    ASSERT_TRUE(connection.isConnected());
    // The program asks the watcher while the test waits on the program: the watcher needs its own
    // thread.
    QThread watcherThread;
    watcherThread.start();
    struct ThreadEnd {
        QThread& t;
        ~ThreadEnd() {
            t.quit();
            t.wait();
        }
    } threadEnd{watcherThread};
    Watcher watcher;
    watcher.moveToThread(&watcherThread);
    ASSERT_TRUE(connection.registerVirtualObject("/StatusNotifierWatcher", &watcher));
    ASSERT_TRUE(connection.registerService(kWatcherService));

    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    const auto socket = controlSocketPath(home.path(), runtime.path().c_str(), ::getuid());
    test::Background program(KALIMO_BIN, {",-Hide"},
                             {"KALIMO_HOME=" + home.path().string(), "XDG_RUNTIME_DIR=" + runtime.path().string(),
                              "XDG_CONFIG_HOME=" + config.path().string(), "DISPLAY=:" + std::to_string(display),
                              "QT_QPA_PLATFORM=xcb", "DBUS_SESSION_BUS_ADDRESS=" + address, "XDG_CURRENT_DESKTOP=",
                              "SDL_AUDIODRIVER=dummy"});
    auto state = [&] {
        return QJsonDocument::fromJson(QByteArray::fromStdString(platform::sendControlRequest(socket, "state", 3000).text))
            .object();
    };
    ASSERT_TRUE(test::pumpUntil([&] { return !watcher.item().isEmpty(); }, 20000)) << "the icon never registered";
    ASSERT_TRUE(test::pumpUntil([&] { return state()["hideState"].toInt() == 2; }, 20000))
        << QJsonDocument(state()).toJson().toStdString();
    QJsonObject s = state();
    EXPECT_TRUE(s["trayAvailable"].toBool());
    EXPECT_FALSE(s["mainVisible"].toBool());  // the hidden start stays hidden: the tray brings it back
    {
        // The web engine, and the OpenGL drivers its views share a context through, come with the
        // first web view (the update check a minute later), not with the start.
        std::ifstream maps("/proc/" + std::to_string(program.pid()) + "/maps");
        const std::string mapped((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
        EXPECT_NE(mapped.find("libQt6Widgets"), std::string::npos);
        EXPECT_EQ(mapped.find("libQt6WebEngineCore"), std::string::npos);
        EXPECT_EQ(mapped.find("_dri.so"), std::string::npos);
    }

    auto call = [&](const QString& path, const QString& interface, const QString& method, const QVariantList& args) {
        QDBusMessage m = QDBusMessage::createMethodCall(watcher.item(), path, interface, method);
        m.setArguments(args);
        return connection.call(m, QDBus::Block, 5000);
    };
    const QDBusMessage tip = call("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                                  {"org.kde.StatusNotifierItem", "Title"});
    ASSERT_EQ(tip.type(), QDBusMessage::ReplyMessage) << tip.errorMessage().toStdString();
    const QDBusMessage menuPath = call("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                                       {"org.kde.StatusNotifierItem", "Menu"});
    ASSERT_EQ(menuPath.type(), QDBusMessage::ReplyMessage) << menuPath.errorMessage().toStdString();
    const QString menu = menuPath.arguments()[0].value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
    ASSERT_FALSE(menu.isEmpty());

    const QDBusMessage layout = call(menu, "com.canonical.dbusmenu", "GetLayout", {0, -1, QStringList()});
    ASSERT_EQ(layout.type(), QDBusMessage::ReplyMessage) << layout.errorMessage().toStdString();
    std::vector<MenuEntry> entries;
    readLayout(layout.arguments()[1].value<QDBusArgument>(), entries);
    std::map<QString, int> ids;
    for (const MenuEntry& e : entries)
        if (!e.label.isEmpty()) ids[e.label] = e.id;
    for (const char* label : {"关于", "恢复", "退出", "锁机", "预览屏保"})
        EXPECT_EQ(ids.count(label), 1u) << label;

    // A right click reaches us only as the menu opening: the hidden start is over, nothing shows.
    call(menu, "com.canonical.dbusmenu", "AboutToShow", {0});
    EXPECT_TRUE(test::pumpUntil([&] { return state()["hideState"].toInt() == 0; }, 20000));
    EXPECT_FALSE(state()["mainVisible"].toBool());
    // A left click shows the window, a second one hides it again.
    call("/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", {0, 0});
    EXPECT_TRUE(test::pumpUntil([&] { return state()["mainVisible"].toBool(); }, 20000));
    call("/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", {0, 0});
    EXPECT_TRUE(test::pumpUntil([&] { return !state()["mainVisible"].toBool(); }, 20000));

    ASSERT_EQ(ids.count("退出"), 1u);
    call(menu, "com.canonical.dbusmenu", "Event",
         {ids["退出"], "clicked", QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_TRUE(test::pumpUntil([&] { return !program.running(); }, 10000));
    EXPECT_EQ(ConfigStore(home / "cfty.xl").readString("DownLoad", "FLAG"), "9");
}

// A private X server, a private session bus and a StatusNotifier watcher on it, for a program that
// puts its icon there.
struct TrayDesktop {
    test::TempDir runtime;
    int display = 90;
    std::unique_ptr<test::Background> xserver;
    std::string address;
    pid_t busPid = -1;
    QDBusConnection connection{QString()};
    QThread watcherThread;
    Watcher watcher;
    std::string problem;

    TrayDesktop() {
        while (fs::exists("/tmp/.X" + std::to_string(display) + "-lock") && display < 190) ++display;
        xserver = std::make_unique<test::Background>(
            "/usr/bin/Xvfb", std::vector<std::string>{":" + std::to_string(display), "-screen", "0", "1366x768x24", "-nolisten", "tcp"},
            std::vector<std::string>{});
        if (!test::pumpUntil([&] { return fs::exists("/tmp/.X11-unix/X" + std::to_string(display)); }, 20000)) {
            problem = "no X server";
            return;
        }
        const auto bus = test::runProgram("/usr/bin/dbus-daemon", {"--session", "--fork", "--print-address=1", "--print-pid=1"});
        if (bus.status != 0) {
            problem = "no session bus: " + bus.err;
            return;
        }
        const auto newline = bus.out.find('\n');
        address = bus.out.substr(0, newline);
        busPid = pid_t(std::atol(bus.out.c_str() + newline + 1));
        connection = QDBusConnection::connectToBus(QString::fromStdString(address), "exitWatcher");
        // The program asks the watcher while the test waits on the program: the watcher needs its
        // own thread.
        watcherThread.start();
        watcher.moveToThread(&watcherThread);
        if (!connection.isConnected() || !connection.registerVirtualObject("/StatusNotifierWatcher", &watcher) ||
            !connection.registerService(kWatcherService))
            problem = "no watcher on the bus";
    }
    ~TrayDesktop() {
        connection.unregisterService(kWatcherService);
        connection.unregisterObject("/StatusNotifierWatcher");
        QDBusConnection::disconnectFromBus("exitWatcher");
        watcherThread.quit();
        watcherThread.wait();
        if (busPid > 0) ::kill(busPid, SIGTERM);
    }
    std::vector<std::string> env(const fs::path& home, const fs::path& runtimeDir, const fs::path& config) const {
        return {"KALIMO_HOME=" + home.string(), "XDG_RUNTIME_DIR=" + runtimeDir.string(), "XDG_CONFIG_HOME=" + config.string(),
                "DISPLAY=:" + std::to_string(display), "QT_QPA_PLATFORM=xcb", "DBUS_SESSION_BUS_ADDRESS=" + address,
                "XDG_CURRENT_DESKTOP=", "SDL_AUDIODRIVER=dummy"};
    }
    QDBusMessage call(const QString& path, const QString& interface, const QString& method, const QVariantList& args) {
        QDBusMessage m = QDBusMessage::createMethodCall(watcher.item(), path, interface, method);
        m.setArguments(args);
        return connection.call(m, QDBus::Block, 5000);
    }
    // Picks the entry of the icon's menu as a tray host does; false when the menu has no such entry.
    bool choose(const QString& label) {
        const QDBusMessage menuPath = call("/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                                           {"org.kde.StatusNotifierItem", "Menu"});
        if (menuPath.type() != QDBusMessage::ReplyMessage) return false;
        const QString menu = menuPath.arguments()[0].value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
        const QDBusMessage layout = call(menu, "com.canonical.dbusmenu", "GetLayout", {0, -1, QStringList()});
        if (layout.type() != QDBusMessage::ReplyMessage) return false;
        std::vector<MenuEntry> entries;
        readLayout(layout.arguments()[1].value<QDBusArgument>(), entries);
        for (const MenuEntry& e : entries)
            if (e.label == label) {
                call(menu, "com.canonical.dbusmenu", "Event", {e.id, "clicked", QVariant::fromValue(QDBusVariant(0)), 0u});
                return true;
            }
        return false;
    }
};

// Exit through the tray menu and through the control socket: a change made on the screensaver
// page since its last save (it saves every 30 s) is written, the download manager is told, the
// workers are stopped and the program returns from main with status 0.
// On a real X server the screensaver page's web view starts the web engine, which is not built with
// the sanitizers: the suite's name keeps it to the plain build.
TEST(ExitWithWebEngineTest, ExitSavesTheLastChangeAndEndsWithStatusZero) {
    if (std::system("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && command -v dbus-daemon >/dev/null") != 0)
        GTEST_SKIP() << "needs Xvfb, xdotool and dbus-daemon";
    static int argc = 1;
    static char name[] = "kalimo_app_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    TrayDesktop desktop;
    ASSERT_EQ(desktop.problem, "");

    // The tray first: the watcher then knows no other icon.
    for (const bool throughTray : {true, false}) {
        SCOPED_TRACE(throughTray ? "tray menu" : "control socket");
        test::TempDir home, runtime, config;
        const auto socket = controlSocketPath(home.path(), runtime.path().c_str(), ::getuid());
        test::Background program(KALIMO_BIN, {}, desktop.env(home.path(), runtime.path(), config.path()));
        auto state = [&] {
            return QJsonDocument::fromJson(QByteArray::fromStdString(platform::sendControlRequest(socket, "state", 3000).text))
                .object();
        };
        auto password = [&] {
            return state()["saverPage"].toObject()["controls"].toObject()["password"].toObject();
        };
        ASSERT_TRUE(test::pumpUntil([&] { return state()["mainVisible"].toBool() && password()["visible"].toBool(); }, 20000))
            << QJsonDocument(state()).toJson().toStdString();
        ASSERT_FALSE(password()["checked"].toBool());

        // "在恢复时使用密码保护" ticked with the mouse, as a user does.
        const QJsonArray rect = password()["rect"].toArray();
        const auto click = test::runProgram(
            "/usr/bin/env", {"xdotool", "mousemove", std::to_string(rect[0].toInt() + 8), std::to_string(rect[1].toInt() + rect[3].toInt() / 2),
                             "click", "1"},
            {"DISPLAY=:" + std::to_string(desktop.display)});
        ASSERT_EQ(click.status, 0) << click.err;
        ASSERT_TRUE(test::pumpUntil([&] { return password()["checked"].toBool(); }, 5000));
        const fs::path settings = home.path() / "cfty.xl";
        EXPECT_NE(ConfigStore(settings).readString("CONFIG", "PASSWORD"), "1") << "saved before Exit";

        if (throughTray) {
            ASSERT_TRUE(test::pumpUntil([&] { return !desktop.watcher.item().isEmpty(); }, 20000)) << "the icon never registered";
            ASSERT_TRUE(desktop.choose("退出"));
        } else {
            EXPECT_EQ(platform::sendControlRequest(socket, "exit").text, "ok\n");
        }
        EXPECT_EQ(program.waitForExit(10000), 0);
        EXPECT_EQ(ConfigStore(settings).readString("CONFIG", "PASSWORD"), "1");
        EXPECT_EQ(ConfigStore(settings).readString("DownLoad", "FLAG"), "9");
        EXPECT_FALSE(fs::exists(socket)) << "the control socket goes with the program";
    }
}

}  // namespace
}  // namespace kalimo
