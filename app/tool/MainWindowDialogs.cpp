// kalimo-tool dialog main|settings|skin: the main window and its settings and skin windows alone.
#include "ToolCommand.h"
#include "ToolStatus.h"
#include "ToolDialog.h"

#include "core/AppContext.h"
#include "platform/session/DesktopIdleSource.h"
#include "shell/Autostart.h"
#include "ui/MainWindow.h"
#include "ui/ShellDialogs.h"

#include <QApplication>

#include <cstdlib>

namespace kalimo::tool {
namespace {

AutostartEntry autostartEntry() {
    AppContext& ctx = app();
    const char* home = std::getenv("KALIMO_HOME");
    return AutostartEntry(autostartFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")), ctx.executablePath,
                          home && *home ? ctx.programDir.string() : std::string());
}

std::unique_ptr<IdleSource> lockSession() { return platform::makeLockSession(); }

MainWindowSetup windowSetup() {
    MainWindowSetup setup;
    setup.context = &app();
    setup.trayAvailable = [] { return false; };
    setup.autostart = autostartEntry;
    setup.lockSession = lockSession;
    return setup;
}

int mainDialog(const std::vector<std::string>& args) {
    if (!args.empty()) return wrongUse("usage: kalimo-tool dialog main");
    AppContext& ctx = app();
    // The autostart entry would start kalimo, not this tool.
    ctx.executablePath = ctx.executablePath.parent_path() / "kalimo";
    ctx.executableName = "kalimo";
    MainWindow window(windowSetup());
    QObject::connect(&window, &MainWindow::exitRequested, qApp, &QApplication::quit);
    window.open();
    return QApplication::exec();
}

int settingsDialog(const std::vector<std::string>& args) {
    if (!args.empty()) return wrongUse("usage: kalimo-tool dialog settings");
    AppContext& ctx = app();
    ctx.executablePath = ctx.executablePath.parent_path() / "kalimo";
    Settings settings(ctx.configFile);
    SettingsDialog dialog(settings, autostartEntry(), nullptr, lockSession);
    dialog.exec();
    return 0;
}

int skinDialog(const std::vector<std::string>& args) {
    if (!args.empty()) return wrongUse("usage: kalimo-tool dialog skin");
    // The skin window changes the main window behind it, as in the program.
    MainWindow window(windowSetup());
    window.open();
    window.openSkinWindow();
    QObject::connect(qApp, &QApplication::lastWindowClosed, qApp, &QApplication::quit);
    return QApplication::exec();
}

}  // namespace

KALIMO_TOOL_DIALOG("main", "main      the main window (closing as the settings say)", mainDialog);
KALIMO_TOOL_DIALOG("settings", "settings  the settings window \"设置\"", settingsDialog);
KALIMO_TOOL_DIALOG("skin", "skin      the skin window \"更换皮肤\" over the main window", skinDialog);

}  // namespace kalimo::tool
