// kalimo-tool dialog downloads | update | channel | appmanage | webinfo: the windows of the
// download manager, the update check and the web roles, alone.
#include "ToolDialog.h"

#include "core/ConfigStore.h"
#include "core/Settings.h"
#include "launcher/ContentSite.h"
#include "launcher/WebRoleRules.h"
#include "platform/http/CurlTransfer.h"
#include "ui/OpenNotice.h"
#include "ui/DownloadSession.h"
#include "ui/TerminationSignals.h"
#include "ui/UpdateDialog.h"
#include "app/web/WebModule.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QUrl>

#include <cstdlib>

namespace kalimo::tool {
namespace {

void useWebSite(AppContext& ctx) {
    launcher::applyContentSite(ctx);
    std::string error;
    if (ctx.webBase.empty() &&
        !launcher::writeOfflinePages(launcher::offlinePageInput(ctx), launcher::offlinePagesDir(ctx), &error))
        std::fprintf(stderr, "kalimo-tool: offline pages: %s\n", error.c_str());
}

std::string joined(const std::vector<std::string>& args) {
    std::string s;
    for (const auto& a : args) s += (s.empty() ? "" : ",") + a;
    return s;
}

int downloadsDialog(const std::vector<std::string>&) {
    platform::initCurl();
    ui::DownloadSessionSetup setup;
    setup.makeTransfer = [] { return std::make_unique<platform::CurlTransfer>(); };
    setup.openPath = [](const std::filesystem::path& path) {
        ui::openOrTell(QApplication::activeWindow(), path.string(), ui::openWithDesktop);
    };
    return ui::runDownloadSession(app(), setup, true);
}

int updateDialog(const std::vector<std::string>&) {
    useWebSite(app());
    ui::UpdateDialog dialog(ui::homeAddress(app()),
                            [](const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); },
                            {});
    return dialog.exec() == QDialog::Accepted ? 0 : 1;
}

int channelDialog(const std::vector<std::string>&) {
    AppContext& ctx = app();
    useWebSite(ctx);
    const webmodule::Table* web = webmodule::table();
    if (!web) return 1;
    ConfigStore config(ctx.configFile);
    std::unique_ptr<QWidget> window = web->createChannelWindow(ctx, config, {}, true);
    ui::closeOnTerminationSignals(window.get());
    // Without a window manager a full-screen request alone does not resize the window.
    if (QScreen* screen = QGuiApplication::primaryScreen()) window->setGeometry(screen->geometry());
    window->showFullScreen();
    return qApp->exec();
}

int appManageDialog(const std::vector<std::string>& args) {
    QScreen* screen = QGuiApplication::primaryScreen();
    QRect g = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const webmodule::Table* web = webmodule::table();
    if (!web) return 1;
    std::unique_ptr<QWidget> window = web->createAppManageWindow(appmanage::parse(joined(args), g.width(), g.height()));
    window->show();
    return qApp->exec();
}

int webInfoDialog(const std::vector<std::string>& args) {
    AppContext& ctx = app();
    const webmodule::Table* web = webmodule::table();
    if (!web) return 1;
    ConfigStore config(ctx.configFile);
    std::unique_ptr<QWidget> window = web->createWebInfoWindow(ctx, config, webinfo::parse(joined(args)));
    return qApp->exec();
}

}  // namespace

KALIMO_TOOL_DIALOG("downloads", "downloads  (the download task list with its five workers)", downloadsDialog);
KALIMO_TOOL_DIALOG("update", "update  (the update dialog \"软件更新下载\")", updateDialog);
KALIMO_TOOL_DIALOG("channel", "channel  (the entertainment channel, guard off)", channelDialog);
KALIMO_TOOL_DIALOG("appmanage", "appmanage TITLE URL X Y W H  (the application window)", appManageDialog);
KALIMO_TOOL_DIALOG("webinfo", "webinfo URL W H PLACEMENT NUMBER  (the web-information pop-up)", webInfoDialog);

}  // namespace kalimo::tool
