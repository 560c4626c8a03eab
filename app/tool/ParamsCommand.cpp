// kalimo-tool params: the parameter page's markers, from a saved page or through the web engine.
#include "ToolCommand.h"

#include "core/AppContext.h"
#include "core/ConfigStore.h"
#include "core/Settings.h"
#include "core/Startup.h"
#include "download/ParamScan.h"
#include "platform/ExecutablePath.h"
#include "platform/web/FlashView.h"
#include "ui/UpdateCheckView.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kalimo::tool {
namespace {

int scanCommand(const std::vector<std::string>& args) {
    std::string file;
    std::string version = "1.0.0.1";
    long long shown = 0;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--version" && i + 1 < args.size()) {
            version = args[++i];
        } else if (args[i] == "--webinfo-id" && i + 1 < args.size()) {
            if (!parseInt(args[++i], 0, 2147483647, shown)) return fail("--webinfo-id takes a number");
        } else if (file.empty()) {
            file = args[i];
        } else {
            return fail("usage: params scan FILE.html [--version V] [--webinfo-id N]");
        }
    }
    if (file.empty()) return fail("usage: params scan FILE.html [--version V] [--webinfo-id N]");
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail("cannot read " + file);
    std::ostringstream html;
    html << in.rdbuf();
    ParamDecisions d = decideParameters(scanParameterPage(html.str()), version, static_cast<int>(shown));
    for (const auto& line : d.lines) std::printf("%s\n", line.c_str());
    if (d.lines.empty()) std::printf("no markers\n");
    return 0;
}

// Starts nothing: prints what would be started.
class PrintingProcess final : public Process {
public:
    std::optional<long> startSelf(const std::string& roleArgument) override {
        std::printf("start kalimo \"%s\"\n", roleArgument.c_str());
        return 0;
    }
    std::optional<long> startProgram(const std::string&, const std::vector<std::string>&) override { return 0; }
    bool openUrl(const std::string&) override { return true; }
};

int fetchCommand(const std::vector<std::string>& args) {
    bool apply = false;
    std::string url;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--apply") apply = true;
        else if (url.empty()) url = args[i];
        else return fail("usage: params fetch [URL] [--apply]");
    }
    AppContext& ctx = app();
    const auto self = platform::executablePath();
    setPaths(ctx, programDirectoryFor(self, std::getenv("KALIMO_HOME")));
    const char* site = std::getenv("KALIMO_WEB_SITE");
    ctx.webBase = std::string(site && *site ? site : kDefaultWebSite) + "/SubPage/";

    web::prepareWebEngineBeforeApplication();
    static int qtArgc = 1;
    static char qtName[] = "kalimo-tool";
    static char* qtArgv[] = {qtName, nullptr};
    QApplication qt(qtArgc, qtArgv);

    // Without --apply the decisions are taken on a scratch copy of the configuration.
    QTemporaryDir scratch;
    std::filesystem::path configFile = ctx.configFile;
    if (!apply) {
        configFile = std::filesystem::path(scratch.path().toStdString()) / "cfty.xl";
        std::error_code ec;
        std::filesystem::copy_file(ctx.configFile, configFile, ec);
    }
    ConfigStore config(configFile);
    PrintingProcess process;  // pop-ups are named, not started
    QWidget page;
    ui::UpdateCheckView::Hooks hooks;
    hooks.showHiddenFeatures = [] { std::printf("show hidden features\n"); };
    hooks.exitProgram = [] { std::printf("exit program\n"); };
    hooks.updateRequired = [] { std::printf("update dialog\n"); };
    ui::UpdateCheckView view(ctx, config, process, &page, hooks);
    int status = 1;
    QObject::connect(&view, &ui::UpdateCheckView::checked, &qt, [&](bool recognised, const QStringList& lines) {
        std::printf("%s\n", recognised ? "recognised" : "not recognised");
        for (const QString& line : lines) std::printf("%s\n", line.toStdString().c_str());
        status = recognised ? 0 : 1;
        qt.quit();
    });
    if (!url.empty()) {
        view.browser()->load(QUrl(QString::fromStdString(url)));
    } else {
        view.loadNow();
    }
    QTimer::singleShot(60000, &qt, [&] {
        std::printf("not recognised\ntimed out\n");
        qt.quit();
    });
    qt.exec();
    std::fflush(stdout);
    return status;
}

int paramsCommand(const std::vector<std::string>& args) {
    if (!args.empty() && args[0] == "scan") return scanCommand(args);
    if (!args.empty() && args[0] == "fetch") return fetchCommand(args);
    return fail("usage: params scan FILE.html [--version V] [--webinfo-id N] | params fetch [URL] [--apply]");
}

}  // namespace

KALIMO_TOOL_COMMAND("params",
                    "params scan FILE.html [--version V] [--webinfo-id N] | fetch [URL] [--apply]  -- the parameter "
                    "page's markers and what they decide",
                    paramsCommand);

}  // namespace kalimo::tool
