#include "platform/session/ScreenSaverService.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>

namespace kalimo::platform {

ScreenSaverService::ScreenSaverService(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {
    watcher_ = new QDBusServiceWatcher(this);
    watcher_->setConnection(bus_);
    watcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, &ScreenSaverService::holderLeft);
}

ScreenSaverService::~ScreenSaverService() {
    if (!owned_) return;
    bus_.unregisterObject("/org/freedesktop/ScreenSaver");
    bus_.unregisterObject("/ScreenSaver");
    bus_.unregisterService(kScreenSaverName);
}

bool ScreenSaverService::start() {
    if (owned_) return true;
    if (!bus_.isConnected()) return false;
    if (QDBusConnectionInterface* iface = bus_.interface(); iface && iface->isServiceRegistered(kScreenSaverName))
        return false;
    const auto options = QDBusConnection::ExportScriptableSlots;
    if (!bus_.registerObject("/org/freedesktop/ScreenSaver", this, options)) return false;
    bus_.registerObject("/ScreenSaver", this, options);  // the path KDE programs use
    if (!bus_.registerService(kScreenSaverName)) {
        bus_.unregisterObject("/org/freedesktop/ScreenSaver");
        bus_.unregisterObject("/ScreenSaver");
        return false;
    }
    owned_ = true;
    return true;
}

bool ScreenSaverService::takeActivity() { return std::exchange(activity_, false); }

uint ScreenSaverService::Inhibit(const QString& application, const QString& reason) {
    const QString holder = calledFromDBus() ? message().service() : QString();
    uint cookie = nextCookie_++;
    if (cookie == 0) cookie = nextCookie_++;
    inhibitors_.insert(cookie, Inhibitor{holder, application, reason});
    if (!holder.isEmpty()) watcher_->addWatchedService(holder);
    return cookie;
}

void ScreenSaverService::UnInhibit(uint cookie) {
    const auto it = inhibitors_.find(cookie);
    if (it == inhibitors_.end()) return;
    // Only the holder may release its own inhibit.
    if (calledFromDBus() && it->holder != message().service()) return;
    const QString holder = it->holder;
    inhibitors_.erase(it);
    for (const Inhibitor& other : inhibitors_)
        if (other.holder == holder) return;
    if (!holder.isEmpty()) watcher_->removeWatchedService(holder);
}

void ScreenSaverService::holderLeft(const QString& name) {
    for (auto it = inhibitors_.begin(); it != inhibitors_.end();)
        it = it->holder == name ? inhibitors_.erase(it) : std::next(it);
    watcher_->removeWatchedService(name);
}

void ScreenSaverService::SimulateUserActivity() { activity_ = true; }

bool ScreenSaverService::GetActive() { return isActive ? isActive() : false; }

uint ScreenSaverService::GetActiveTime() { return 0; }

uint ScreenSaverService::GetSessionIdleTime() { return sessionIdleSeconds ? sessionIdleSeconds() : 0; }

bool ScreenSaverService::SetActive(bool) { return false; }

void ScreenSaverService::Lock() {
    if (lockRequested) lockRequested();
}

}  // namespace kalimo::platform
