#include "platform/session/DesktopIdleSource.h"

#include <QCursor>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QGuiApplication>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace kalimo::platform {

namespace {

constexpr const char* kLogin1 = "org.freedesktop.login1";
constexpr const char* kGnomeSession = "org.gnome.SessionManager";
constexpr const char* kMutterIdle = "org.gnome.Mutter.IdleMonitor";
// GNOME's inhibit flag "idle" (the session is not marked idle).
constexpr uint kGnomeInhibitIdle = 8;

bool detectWayland() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    if (type && QString::fromUtf8(type).compare("wayland", Qt::CaseInsensitive) == 0) return true;
    return QGuiApplication::platformName().startsWith("wayland");
}

std::optional<QDBusMessage> call(QDBusConnection& bus, const QString& service, const QString& path,
                                 const QString& iface, const QString& method, const QList<QVariant>& args, int timeoutMs) {
    if (!bus.isConnected()) return std::nullopt;
    QDBusMessage msg = QDBusMessage::createMethodCall(service, path, iface, method);
    msg.setArguments(args);
    QDBusMessage reply = bus.call(msg, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) return std::nullopt;
    return reply;
}

bool hasOwner(QDBusConnection& bus, const QString& name) {
    if (!bus.isConnected() || !bus.interface()) return false;
    return bus.interface()->isServiceRegistered(name).value();
}

}  // namespace

DesktopIdleSource::DesktopIdleSource(const DesktopIdleOptions& options)
    : options_(options),
      wayland_(options.wayland ? *options.wayland : detectWayland()),
      session_(QDBusConnection::sessionBus()),
      system_(QDBusConnection::systemBus()) {
    if (options_.serveScreenSaver && session_.isConnected()) {
        service_ = std::make_unique<ScreenSaverService>(session_);
        if (!service_->start()) service_.reset();
    }
}

DesktopIdleSource::~DesktopIdleSource() { endShowInhibit(); }

std::optional<CursorPos> DesktopIdleSource::cursor() {
    if (wayland_) return std::nullopt;
    const QPoint p = QCursor::pos();
    return CursorPos{p.x(), p.y()};
}

std::optional<std::int64_t> DesktopIdleSource::sessionIdleMs() {
    if (!wayland_) return std::nullopt;
    const int t = options_.callTimeoutMs;
    if (!mutterMissing_) {
        if (auto r = call(session_, kMutterIdle, "/org/gnome/Mutter/IdleMonitor/Core", kMutterIdle, "GetIdletime", {}, t);
            r && !r->arguments().isEmpty())
            return std::int64_t(r->arguments().at(0).toULongLong());
        mutterMissing_ = !hasOwner(session_, kMutterIdle);
    }
    if (foreignScreenSaver()) {
        // KDE answers in milliseconds on its own path.
        for (const char* path : {"/ScreenSaver", "/org/freedesktop/ScreenSaver"})
            if (auto r = call(session_, kScreenSaverName, path, kScreenSaverName, "GetSessionIdleTime", {}, t);
                r && !r->arguments().isEmpty())
                return std::int64_t(r->arguments().at(0).toUInt());
    }
    return std::nullopt;
}

std::optional<QString> DesktopIdleSource::logindSession() {
    if (sessionPath_) return sessionPath_;
    if (logindMissing_ || !system_.isConnected()) return std::nullopt;
    const int t = options_.callTimeoutMs;
    std::optional<QDBusMessage> r;
    if (const char* id = std::getenv("XDG_SESSION_ID"); id && *id)
        r = call(system_, kLogin1, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "GetSession",
                 {QString::fromUtf8(id)}, t);
    if (!r)
        r = call(system_, kLogin1, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "GetSessionByPID",
                 {uint(::getpid())}, t);
    if (!r || r->arguments().isEmpty()) {
        logindMissing_ = true;
        return std::nullopt;
    }
    sessionPath_ = r->arguments().at(0).value<QDBusObjectPath>().path();
    return sessionPath_;
}

std::optional<bool> DesktopIdleSource::lockedHint() {
    const std::optional<QString> path = logindSession();
    if (!path) return std::nullopt;
    auto r = call(system_, kLogin1, *path, "org.freedesktop.DBus.Properties", "Get",
                  {QString("org.freedesktop.login1.Session"), QString("LockedHint")}, options_.callTimeoutMs);
    if (!r || r->arguments().isEmpty()) return std::nullopt;
    return r->arguments().at(0).value<QDBusVariant>().variant().toBool();
}

bool DesktopIdleSource::foreignScreenSaver() {
    return !service() && hasOwner(session_, kScreenSaverName);
}

bool DesktopIdleSource::screenSaverServiceFound() {
    if (!foreignScreenSaver()) return false;
    // The main role serves the name itself on the connection this process shares: its Lock would
    // come back to this very chain, so it is no step of its own.
    const QDBusReply<QString> owner = session_.interface()->serviceOwner(kScreenSaverName);
    return !owner.isValid() || owner.value() != session_.baseService();
}

std::optional<bool> DesktopIdleSource::sessionLocked() {
    if (auto hint = lockedHint()) return hint;
    if (!foreignScreenSaver()) return std::nullopt;
    auto r = call(session_, kScreenSaverName, "/org/freedesktop/ScreenSaver", kScreenSaverName, "GetActive", {},
                  options_.callTimeoutMs);
    if (!r || r->arguments().isEmpty()) return std::nullopt;
    return r->arguments().at(0).toBool();
}

bool DesktopIdleSource::inhibited() {
    if (ScreenSaverService* own = service(); own && own->inhibited()) return true;
    const int t = options_.callTimeoutMs;
    // During our own show we hold inhibits ourselves; they must not count as someone else's.
    const bool ours = screenSaverCookie_ || gnomeCookie_;
    if (!ours && hasOwner(session_, kGnomeSession)) {
        if (auto r = call(session_, kGnomeSession, "/org/gnome/SessionManager", kGnomeSession, "IsInhibited",
                          {kGnomeInhibitIdle}, t);
            r && !r->arguments().isEmpty() && r->arguments().at(0).toBool())
            return true;
    }
    if (!logindMissing_ && system_.isConnected()) {
        auto r = call(system_, kLogin1, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "ListInhibitors", {}, t);
        if (!r) {
            logindMissing_ = !hasOwner(system_, kLogin1);
        } else if (!r->arguments().isEmpty()) {
            // a(ssssuu): what, who, why, mode, uid, pid.
            const QDBusArgument list = r->arguments().at(0).value<QDBusArgument>();
            list.beginArray();
            bool found = false;
            while (!list.atEnd()) {
                QString what, who, why, mode;
                uint uid = 0, pid = 0;
                list.beginStructure();
                list >> what >> who >> why >> mode >> uid >> pid;
                list.endStructure();
                if (mode == "block" && what.split(':').contains("idle") && pid != uint(::getpid())) found = true;
            }
            list.endArray();
            if (found) return true;
        }
    }
    return false;
}

bool DesktopIdleSource::takeReportedActivity() {
    ScreenSaverService* own = service();
    return own && own->takeActivity();
}

// Wayland gives no client the stacking order; there only inhibits hold the clock.
bool DesktopIdleSource::fullScreenInFront() { return !wayland_ && x11_.fullScreenInFront(); }

void DesktopIdleSource::suppressPlatformSaver() { x11_.suppressSaver(); }

void DesktopIdleSource::resetPlatformSaver() { x11_.resetSaver(); }

void DesktopIdleSource::beginShowInhibit() {
    const int t = options_.callTimeoutMs;
    if (!screenSaverCookie_ && foreignScreenSaver()) {
        if (auto r = call(session_, kScreenSaverName, "/org/freedesktop/ScreenSaver", kScreenSaverName, "Inhibit",
                          {QString("Kalimo"), QString("屏保播放中")}, t);
            r && !r->arguments().isEmpty())
            screenSaverCookie_ = r->arguments().at(0).toUInt();
    }
    if (!gnomeCookie_ && hasOwner(session_, kGnomeSession)) {
        if (auto r = call(session_, kGnomeSession, "/org/gnome/SessionManager", kGnomeSession, "Inhibit",
                          {QString("kalimo"), uint(0), QString("屏保播放中"), kGnomeInhibitIdle}, t);
            r && !r->arguments().isEmpty())
            gnomeCookie_ = r->arguments().at(0).toUInt();
    }
}

void DesktopIdleSource::endShowInhibit() {
    const int t = options_.callTimeoutMs;
    if (screenSaverCookie_) {
        call(session_, kScreenSaverName, "/org/freedesktop/ScreenSaver", kScreenSaverName, "UnInhibit",
             {*screenSaverCookie_}, t);
        screenSaverCookie_.reset();
    }
    if (gnomeCookie_) {
        call(session_, kGnomeSession, "/org/gnome/SessionManager", kGnomeSession, "Uninhibit", {*gnomeCookie_}, t);
        gnomeCookie_.reset();
    }
}

RunOutcome DesktopIdleSource::runProgram(const std::string& program, const std::vector<std::string>& args, int waitMs) {
    RunOutcome out;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return out;
    out.started = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            // posix_spawnp reports a program it could not find as exit status 127 of the child.
            out.finished = true;
            out.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            if (out.exitStatus == 127) out.started = false;
            return out;
        }
        if (done < 0 || std::chrono::steady_clock::now() >= until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A locker that stays up while the session is locked: reap it whenever it ends.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return out;
}

bool DesktopIdleSource::lockOverDBus() {
    if (!screenSaverServiceFound()) return false;
    return call(session_, kScreenSaverName, "/org/freedesktop/ScreenSaver", kScreenSaverName, "Lock", {}, 3000)
        .has_value();
}

std::unique_ptr<DesktopIdleSource> makeLockSession() {
    DesktopIdleOptions options;
    options.serveScreenSaver = false;
    return std::make_unique<DesktopIdleSource>(options);
}

}  // namespace kalimo::platform
