#pragma once
// Our org.freedesktop.ScreenSaver, taken only when no other program owns the name (a bare X
// session, a window manager without a screensaver): video players and presentations inhibit the
// idle clock through it as they would with a desktop's own screensaver. An inhibitor goes when its
// holder leaves the bus, so a crashed player cannot hold the clock for ever.

#include <QDBusConnection>
#include <QDBusContext>
#include <QElapsedTimer>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>

class QDBusServiceWatcher;

namespace kalimo::platform {

inline constexpr const char* kScreenSaverName = "org.freedesktop.ScreenSaver";

class ScreenSaverService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    explicit ScreenSaverService(QDBusConnection bus, QObject* parent = nullptr);
    ~ScreenSaverService() override;

    // Takes the name and the object paths; false when another program owns the name.
    bool start();
    bool owned() const { return owned_; }
    bool inhibited() const { return !inhibitors_.isEmpty(); }
    int inhibitorCount() const { return int(inhibitors_.size()); }
    // SimulateUserActivity since the last call.
    bool takeActivity();

    // What the service reports and does; set by the owner.
    std::function<bool()> isActive;                // GetActive: a show is on
    std::function<unsigned()> sessionIdleSeconds;  // GetSessionIdleTime
    std::function<void()> lockRequested;           // Lock

public Q_SLOTS:
    Q_SCRIPTABLE uint Inhibit(const QString& application, const QString& reason);
    Q_SCRIPTABLE void UnInhibit(uint cookie);
    Q_SCRIPTABLE void SimulateUserActivity();
    Q_SCRIPTABLE bool GetActive();
    Q_SCRIPTABLE uint GetActiveTime();
    Q_SCRIPTABLE uint GetSessionIdleTime();
    Q_SCRIPTABLE bool SetActive(bool active);
    Q_SCRIPTABLE void Lock();

private:
    void holderLeft(const QString& name);

    struct Inhibitor {
        QString holder;
        QString application;
        QString reason;
    };
    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_ = nullptr;
    QMap<uint, Inhibitor> inhibitors_;
    uint nextCookie_ = 1;
    bool owned_ = false;
    bool activity_ = false;
};

}  // namespace kalimo::platform
