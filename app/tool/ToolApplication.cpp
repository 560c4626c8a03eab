#include "ToolApplication.h"

#include "core/Startup.h"
#include "platform/ExecutablePath.h"
#include "platform/web/WebModule.h"
#include "ui/QtTranslations.h"

#include <QApplication>

#include <cstdlib>

namespace kalimo::tool {

std::unique_ptr<QGuiApplication> makeQtApplication(QtKind kind) {
    // Qt keeps a reference to argc and the argv strings for the application's life.
    static int argc = 1;
    static char name[] = "kalimo-tool";
    static char* argv[] = {name, nullptr};
    switch (kind) {
        case QtKind::Gui:
            // Captions need fonts, and fonts need a GUI application; no display is needed for that.
            if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            return std::make_unique<QGuiApplication>(argc, argv);
        case QtKind::WidgetsAndWeb:
            web::prepareWebEngineBeforeApplication();
            [[fallthrough]];
        case QtKind::Widgets:
            break;
    }
    auto qt = std::make_unique<QApplication>(argc, argv);
    // Qt's own buttons and file choosers read in Chinese, as in the program.
    ui::installQtTranslations(*qt);
    return qt;
}

AppContext& prepareProgramContext() {
    AppContext& ctx = app();
    const auto self = platform::executablePath();
    setPaths(ctx, programDirectoryFor(self, std::getenv("KALIMO_HOME")));
    ctx.executablePath = self;
    ctx.executableName = self.filename().string();
    createDataDirectories(ctx);
    return ctx;
}

}  // namespace kalimo::tool
