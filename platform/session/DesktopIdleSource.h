#pragma once
// The real IdleSource of a Linux desktop: the cursor from Qt and the server's saver through X11;
// on Wayland the session's own idle time (GNOME Mutter's IdleMonitor, KDE's screensaver service);
// the lock state from logind, else the screensaver service; other programs' inhibitors from our own
// screensaver service, GNOME's session manager and logind; locking by program or D-Bus.

#include "platform/session/ScreenSaverService.h"
#include "platform/session/X11Session.h"
#include "saver/IdleSource.h"

#include <QDBusConnection>
#include <QString>

#include <memory>
#include <optional>

namespace kalimo::platform {

struct DesktopIdleOptions {
    // Take org.freedesktop.ScreenSaver when nobody owns it (the main role does).
    bool serveScreenSaver = true;
    // Replaces the Wayland test (XDG_SESSION_TYPE / the Qt platform); tests set it.
    std::optional<bool> wayland;
    int callTimeoutMs = 300;
};

class DesktopIdleSource : public IdleSource {
public:
    explicit DesktopIdleSource(const DesktopIdleOptions& options = {});
    ~DesktopIdleSource() override;

    std::optional<CursorPos> cursor() override;
    std::optional<std::int64_t> sessionIdleMs() override;
    std::optional<bool> sessionLocked() override;
    bool inhibited() override;
    bool takeReportedActivity() override;
    bool fullScreenInFront() override;
    void suppressPlatformSaver() override;
    void resetPlatformSaver() override;
    void beginShowInhibit() override;
    void endShowInhibit() override;
    RunOutcome runProgram(const std::string& program, const std::vector<std::string>& args, int waitMs) override;
    bool lockOverDBus() override;
    std::optional<bool> lockedHint() override;
    bool logindSessionFound() override { return logindSession().has_value(); }
    bool screenSaverServiceFound() override;

    bool wayland() const { return wayland_; }
    // Our screensaver service, when we own the name (null otherwise).
    ScreenSaverService* service() { return service_ && service_->owned() ? service_.get() : nullptr; }
    X11Session& x11() { return x11_; }

private:
    bool foreignScreenSaver();
    std::optional<QString> logindSession();

    DesktopIdleOptions options_;
    bool wayland_ = false;
    X11Session x11_;
    QDBusConnection session_;
    QDBusConnection system_;
    std::unique_ptr<ScreenSaverService> service_;
    std::optional<QString> sessionPath_;   // logind session object, once found
    bool logindMissing_ = false;
    bool mutterMissing_ = false;
    // Inhibits we hold during a show.
    std::optional<uint> screenSaverCookie_;
    std::optional<uint> gnomeCookie_;
};

// A session that asks and locks only, for the lock paths outside the idle watch: it never takes
// the screensaver name, which the main role's own session serves.
std::unique_ptr<DesktopIdleSource> makeLockSession();

}  // namespace kalimo::platform
