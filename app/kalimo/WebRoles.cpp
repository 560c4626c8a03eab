// The web role windows: channel, pop-up and application window, each in its own process.
#include "Roles.h"

#include "core/ConfigStore.h"
#include "core/Settings.h"
#include "core/Clock.h"
#include "launcher/WebRoleRules.h"
#include "platform/session/DesktopIdleSource.h"
#include "platform/session/X11Session.h"
#include "platform/web/WebModule.h"
#include "saver/LockChain.h"
#include "ui/QtTranslations.h"
#include "ui/TerminationSignals.h"
#include "app/web/WebModule.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cstdio>
#include <utility>

namespace kalimo {

namespace {

int qtArgc = 1;
char qtName[] = "kalimo";
char* qtArgv[] = {qtName, nullptr};

// Call before the role's QApplication exists. The application object is a local of the role, so
// that it is destroyed after its windows and before the web engine's own teardown.
void prepareWebEngine() { web::prepareWebEngineBeforeApplication(); }

// Locks the session after the channel when PASSWORD asks for it, through the same chain as the
// screensaver (the user's LOCK_COMMAND, logind, xdg-screensaver, the screensaver service), checked
// against logind's LockedHint. The channel is closing, so a failure can only be logged.
void lockAfterChannel(const AppContext& ctx) {
    const auto session = platform::makeLockSession();
    const LockResult r = lockWorkstation(*session, ctx.configFile);
    if (r.locked)
        std::fprintf(stderr, "kalimo: locked with %s\n", r.method.c_str());
    else
        std::fprintf(stderr, "kalimo: %s\n", kLockFailedMessage);
}

}  // namespace

int runAppFlatRole(AppContext& ctx, const std::string&) {
    prepareWebEngine();
    QApplication qt(qtArgc, qtArgv);
    ui::installQtTranslations(qt);
    const webmodule::Table* web = webmodule::table();
    if (!web) return 1;
    ConfigStore config(ctx.configFile);
    platform::X11Session x11;
    ui::ChannelHooks hooks;
    hooks.lockWorkstation = [&ctx] { lockAfterChannel(ctx); };
    hooks.click = [&x11] { x11.click(); };
    std::unique_ptr<QWidget> window = web->createChannelWindow(ctx, config, std::move(hooks), Settings(config).testFunctions());
    ui::closeOnTerminationSignals(window.get());
    // Without a window manager a full-screen request alone does not resize the window.
    if (QScreen* screen = QGuiApplication::primaryScreen()) window->setGeometry(screen->geometry());
    window->showFullScreen();
    return qt.exec();
}

int runWebInfoRole(AppContext& ctx, const std::string& argument) {
    prepareWebEngine();
    QApplication qt(qtArgc, qtArgv);
    ui::installQtTranslations(qt);
    const webmodule::Table* web = webmodule::table();
    if (!web) return 1;
    ConfigStore config(ctx.configFile);
    std::unique_ptr<QWidget> window = web->createWebInfoWindow(ctx, config, webinfo::parse(argument));
    return qt.exec();
}

int runAppManageRole(AppContext&, const std::string& argument) {
    prepareWebEngine();
    QApplication qt(qtArgc, qtArgv);
    ui::installQtTranslations(qt);
    QScreen* screen = QGuiApplication::primaryScreen();
    QRect g = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const webmodule::Table* web = webmodule::table();
    if (!web) return 1;
    std::unique_ptr<QWidget> window = web->createAppManageWindow(appmanage::parse(argument, g.width(), g.height()));
    window->show();
    return qt.exec();
}

}  // namespace kalimo
