// The session adapters against fake services on a private D-Bus (never the real one): the idle
// time on Wayland, the lock state, inhibitors of other programs, our own screensaver service and
// the inhibit held during a show.
#include "PrivateBus.h"

#include "platform/session/DesktopIdleSource.h"
#include "platform/session/ScreenSaverService.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

namespace kalimo {
namespace {

using platform::DesktopIdleOptions;
using platform::DesktopIdleSource;
using platform::ScreenSaverService;

void qtApp() {
    static int argc = 1;
    static char name[] = "kalimo_platform_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// A D-Bus object answering every call through `handle`; records the calls it got.
class FakeObject : public QDBusVirtualObject {
public:
    std::function<QList<QVariant>(const QString& method, const QList<QVariant>& args)> handle;
    QStringList calls;
    std::mutex mutex;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        QList<QVariant> out;
        {
            std::lock_guard lock(mutex);
            calls << message.member();
            if (handle) out = handle(message.member(), message.arguments());
        }
        connection.send(message.createReply(out));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }
};

// Fake services of another program: their own connection, served from their own thread.
class FakePeer {
public:
    explicit FakePeer(const QString& address) {
        thread_.start();
        bus_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, "fake-peer"));
    }
    ~FakePeer() {
        for (auto& [path, obj] : objects_) bus_->unregisterObject(path);
        for (const QString& name : names_) bus_->unregisterService(name);
        QDBusConnection::disconnectFromBus("fake-peer");
        thread_.quit();
        thread_.wait();
        for (auto& [path, obj] : objects_) delete obj;
    }
    FakeObject* serve(const QString& name, const QString& path) {
        auto* obj = new FakeObject;
        obj->moveToThread(&thread_);
        bus_->registerVirtualObject(path, obj);
        bus_->registerService(name);
        objects_.emplace_back(path, obj);
        names_ << name;
        return obj;
    }

private:
    QThread thread_;
    std::unique_ptr<QDBusConnection> bus_;
    std::vector<std::pair<QString, FakeObject*>> objects_;
    QStringList names_;
};

DesktopIdleOptions waylandOptions(bool serve = false) {
    DesktopIdleOptions o;
    o.wayland = true;
    o.serveScreenSaver = serve;
    return o;
}

// Qt keeps one session bus connection for the process: one private bus serves every test.
test::PrivateBus& sharedBus() {
    static test::PrivateBus bus;
    return bus;
}

class DesktopSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus_.running()) GTEST_SKIP() << "dbus-daemon is not available";
        qtApp();
    }
    test::PrivateBus& bus_ = sharedBus();
};

TEST_F(DesktopSessionTest, WaylandIdleTimeFromMutterElseKdeElseNothing) {
    {
        DesktopIdleSource session(waylandOptions());
        EXPECT_FALSE(session.sessionIdleMs().has_value());
        EXPECT_FALSE(session.cursor().has_value());
    }
    {
        FakePeer peer(bus_.qAddress());
        FakeObject* kde = peer.serve("org.freedesktop.ScreenSaver", "/ScreenSaver");
        kde->handle = [](const QString& m, const QList<QVariant>&) -> QList<QVariant> {
            if (m == "GetSessionIdleTime") return {uint(4321)};
            return {};
        };
        DesktopIdleSource session(waylandOptions(true));
        EXPECT_EQ(session.service(), nullptr) << "another program owns the name";
        EXPECT_EQ(session.sessionIdleMs().value_or(-1), 4321);
    }
    {
        FakePeer peer(bus_.qAddress());
        FakeObject* mutter = peer.serve("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core");
        mutter->handle = [](const QString& m, const QList<QVariant>&) -> QList<QVariant> {
            if (m == "GetIdletime") return {qulonglong(98765)};
            return {};
        };
        DesktopIdleSource session(waylandOptions());
        EXPECT_EQ(session.sessionIdleMs().value_or(-1), 98765);
    }
}

TEST_F(DesktopSessionTest, ForeignScreenSaverGivesLockStateAndHoldsOurShowInhibit) {
    FakePeer peer(bus_.qAddress());
    FakeObject* saver = peer.serve("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver");
    saver->handle = [](const QString& m, const QList<QVariant>&) -> QList<QVariant> {
        if (m == "GetActive") return {true};
        if (m == "Inhibit") return {uint(77)};
        return {};
    };
    DesktopIdleSource session(waylandOptions(true));
    EXPECT_EQ(session.sessionLocked(), std::optional<bool>(true));
    session.beginShowInhibit();
    session.endShowInhibit();
    std::lock_guard lock(saver->mutex);
    EXPECT_TRUE(saver->calls.contains("Inhibit"));
    EXPECT_TRUE(saver->calls.contains("UnInhibit"));
}

// The screensaver name is a lock step only when another program serves it: where this process
// serves it (the main role), a second session of the same process (the settings window's) neither
// shows it as in use nor calls Lock on itself.
TEST_F(DesktopSessionTest, ScreenSaverLockStepOnlyOnAnotherProgramsService) {
    {
        DesktopIdleSource own(waylandOptions(true));
        ASSERT_NE(own.service(), nullptr);
        DesktopIdleSource asking(waylandOptions());
        EXPECT_FALSE(asking.screenSaverServiceFound());
        EXPECT_FALSE(asking.lockOverDBus());
        EXPECT_FALSE(own.screenSaverServiceFound());
    }
    FakePeer peer(bus_.qAddress());
    FakeObject* saver = peer.serve("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver");
    DesktopIdleSource asking(waylandOptions());
    EXPECT_TRUE(asking.screenSaverServiceFound());
    {
        std::lock_guard lock(saver->mutex);
        EXPECT_FALSE(saver->calls.contains("Lock")) << "asking never locks";
    }
    EXPECT_TRUE(asking.lockOverDBus());
    std::lock_guard lock(saver->mutex);
    EXPECT_TRUE(saver->calls.contains("Lock"));
}

TEST_F(DesktopSessionTest, GnomeInhibitorsHoldTheClock) {
    FakePeer peer(bus_.qAddress());
    bool inhibited = true;
    FakeObject* gnome = peer.serve("org.gnome.SessionManager", "/org/gnome/SessionManager");
    gnome->handle = [&](const QString& m, const QList<QVariant>& args) -> QList<QVariant> {
        if (m == "IsInhibited") return {inhibited && !args.isEmpty() && (args[0].toUInt() & 8)};
        return {};
    };
    DesktopIdleSource session(waylandOptions());
    EXPECT_TRUE(session.inhibited());
    {
        std::lock_guard lock(gnome->mutex);
        inhibited = false;
    }
    EXPECT_FALSE(session.inhibited());
}

// Spins the event loop until `done` or 5 s.
template <typename Done>
bool spinUntil(Done done) {
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (done()) return true;  // once: `done` may take what it finds
        if (t.elapsed() >= 5000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

TEST_F(DesktopSessionTest, OwnServiceHonoursOtherProgramsAndForgetsThoseThatLeave) {
    DesktopIdleSource session(waylandOptions(true));
    ScreenSaverService* own = session.service();
    ASSERT_NE(own, nullptr) << "nobody else owns org.freedesktop.ScreenSaver here";

    // A program that holds an inhibit for 2 s, then releases it.
    QProcess holder;
    holder.start(KALIMO_TOOL_BIN, {"idle", "inhibit", "2"});
    EXPECT_TRUE(spinUntil([&] { return own->inhibited(); }));
    EXPECT_TRUE(session.inhibited());
    EXPECT_TRUE(spinUntil([&] { return holder.state() == QProcess::NotRunning && !own->inhibited(); }));

    // One that leaves the bus without releasing: dbus-send takes an inhibit and ends.
    QProcess oneShot;
    oneShot.start("dbus-send", {"--session", "--print-reply", "--dest=org.freedesktop.ScreenSaver",
                                "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver.Inhibit", "string:x",
                                "string:y"});
    EXPECT_TRUE(spinUntil([&] { return oneShot.state() == QProcess::NotRunning; }));
    EXPECT_TRUE(oneShot.readAllStandardOutput().contains("uint32"));
    EXPECT_TRUE(spinUntil([&] { return !own->inhibited(); }));

    QProcess poke;
    poke.start("dbus-send", {"--session", "--print-reply", "--dest=org.freedesktop.ScreenSaver", "/ScreenSaver",
                             "org.freedesktop.ScreenSaver.SimulateUserActivity"});
    EXPECT_TRUE(spinUntil([&] { return poke.state() == QProcess::NotRunning; }));
    EXPECT_TRUE(spinUntil([&] { return session.takeReportedActivity(); })) << poke.readAllStandardError().toStdString();
    EXPECT_FALSE(session.takeReportedActivity());
}

TEST_F(DesktopSessionTest, LockProgramsRunWithoutAShell) {
    test::TempDir dir;
    DesktopIdleSource session(waylandOptions());
    const auto mark = dir / "ran; touch injected";
    const RunOutcome ok = session.runProgram("touch", {mark.string()}, 3000);
    EXPECT_TRUE(ok.started && ok.finished && ok.exitStatus == 0);
    EXPECT_TRUE(std::filesystem::exists(mark));
    EXPECT_FALSE(std::filesystem::exists(dir / "injected"));
    EXPECT_FALSE(session.runProgram("kalimo-no-such-locker", {}, 3000).started);
    const RunOutcome stays = session.runProgram("sleep", {"5"}, 200);
    EXPECT_TRUE(stays.started);
    EXPECT_FALSE(stays.finished);
    EXPECT_EQ(session.runProgram("false", {}, 3000).exitStatus, 1);
}

}  // namespace
}  // namespace kalimo
