// The download manager role: five workers, each with its own HTTP client, and the task list.
#include "Roles.h"

#include "platform/http/CurlTransfer.h"
#include "ui/OpenNotice.h"
#include "ui/DownloadSession.h"
#include "ui/QtTranslations.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

namespace kalimo {

int runDownloadRole(AppContext& ctx) {
    static int qtArgc = 1;
    static char qtName[] = "kalimo";
    static char* qtArgv[] = {qtName, nullptr};
    QApplication qt(qtArgc, qtArgv);
    ui::installQtTranslations(qt);
    platform::initCurl();
    ui::DownloadSessionSetup setup;
    setup.makeTransfer = [] { return std::make_unique<platform::CurlTransfer>(); };
    setup.openPath = [](const std::filesystem::path& path) {
        ui::openOrTell(QApplication::activeWindow(), path.string(), ui::openWithDesktop);
    };
    return ui::runDownloadSession(ctx, setup, false);
}

}  // namespace kalimo
