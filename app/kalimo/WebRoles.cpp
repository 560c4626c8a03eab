// The web role windows: channel, pop-up and application window, each in its own process.
#include "Roles.h"

#include "core/ConfigStore.h"
#include "core/Settings.h"
#include "launcher/WebRoleRules.h"
#include "platform/web/FlashView.h"
#include "ui/WebRoleWindows.h"

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

namespace kalimo {

namespace {

int qtArgc = 1;
char qtName[] = "kalimo";
char* qtArgv[] = {qtName, nullptr};

// Call before the role's QApplication exists. The application object is a local of the role, so
// that it is destroyed after its windows and before the web engine's own teardown.
void prepareWebEngine() { web::prepareWebEngineBeforeApplication(); }

// Locks the session after the channel when PASSWORD asks for it.
// FIXME: use the screensaver's lock service (LOCK_COMMAND, logind, D-Bus) once the program has one.
void lockWorkstation() {
    if (QProcess::execute("loginctl", {"lock-session"}) == 0) return;
    QProcess::execute("xdg-screensaver", {"lock"});
}

}  // namespace

int runAppFlatRole(AppContext& ctx, const std::string&) {
    prepareWebEngine();
    QApplication qt(qtArgc, qtArgv);
    ConfigStore config(ctx.configFile);
    ui::ChannelWindow window(ctx, config, lockWorkstation, Settings(config).testFunctions());
    ui::closeOnTerminationSignals(&window);
    // Without a window manager a full-screen request alone does not resize the window.
    if (QScreen* screen = QGuiApplication::primaryScreen()) window.setGeometry(screen->geometry());
    window.showFullScreen();
    return qt.exec();
}

int runWebInfoRole(AppContext& ctx, const std::string& argument) {
    prepareWebEngine();
    QApplication qt(qtArgc, qtArgv);
    ConfigStore config(ctx.configFile);
    ui::WebInfoWindow window(ctx, config, webinfo::parse(argument));
    return qt.exec();
}

int runAppManageRole(AppContext&, const std::string& argument) {
    prepareWebEngine();
    QApplication qt(qtArgc, qtArgv);
    QScreen* screen = QGuiApplication::primaryScreen();
    QRect g = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    ui::AppManageWindow window(appmanage::parse(argument, g.width(), g.height()));
    window.show();
    return qt.exec();
}

}  // namespace kalimo
