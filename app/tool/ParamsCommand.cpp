// kalimo-tool params: the parameter page's markers, from a saved page or through the web engine.
#include "ToolApplication.h"
#include "ToolArgs.h"
#include "ToolCommand.h"

#include "core/AppContext.h"
#include "core/ConfigStore.h"
#include "core/FileIO.h"
#include "core/Settings.h"
#include "core/Startup.h"
#include "launcher/ContentSite.h"
#include "download/ParamScan.h"
#include "app/web/WebModule.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace kalimo::tool {
namespace {

constexpr const char* kUsage =
    "params scan FILE.html [--version V] [--webinfo-id N]  -- one decision line per marker of a saved parameter "
    "page | params fetch [URL] [--apply]  -- load the page through the web engine; recognised or not, and the "
    "decisions (--apply writes them into the configuration)";

int scanCommand(ToolArgs& a) {
    if (!a.wordCount(2, 2)) return a.fail();
    const std::string version = a.text("--version").value_or("1.0.0.1");
    long long shown = 0;
    if (!a.number("--webinfo-id", 0, 2147483647, shown)) return a.fail();
    const std::string file = a.word(1);
    FileReadStatus status;
    const auto html = readWholeFile(file, std::uintmax_t(16) << 20, &status);
    if (!html) return fail(cannotRead(file, status));
    ParamDecisions d =
        decideParameters(scanParameterPage(std::string(html->begin(), html->end())), version, static_cast<int>(shown));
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

int fetchCommand(ToolArgs& a) {
    if (!a.wordCount(1, 2)) return a.fail();
    const bool apply = a.has("--apply");
    const std::string url = a.word(1);
    auto qt = makeQtApplication(QtKind::WidgetsAndWeb);
    AppContext& ctx = prepareProgramContext();
    launcher::applyContentSite(ctx);
    if (ctx.webBase.empty()) {
        std::printf("no site set: set CONFIG WEB_SITE in cfty.xl (or KALIMO_WEB_SITE)\n");
        return 1;
    }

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
    const webmodule::Table* web = webmodule::table();
    if (!web) return 1;
    int status = 1;
    ui::UpdateCheckPanel::Hooks hooks;
    hooks.showHiddenFeatures = [] { std::printf("show hidden features\n"); };
    hooks.updateRequired = [](QWidget*) { std::printf("update dialog\n"); };
    hooks.checked = [&](bool recognised, const QStringList& lines) {
        std::printf("%s\n", recognised ? "recognised" : "not recognised");
        for (const QString& line : lines) std::printf("%s\n", line.toStdString().c_str());
        status = recognised ? 0 : 1;
        qt->quit();
    };
    // Owned by the page.
    ui::UpdateCheckPanel* view = web->createUpdateCheck(ctx, config, process, &page, std::move(hooks));
    if (!url.empty()) {
        view->load(url);
    } else {
        view->loadNow();
    }
    QTimer::singleShot(60000, qt.get(), [&] {
        std::printf("not recognised\ntimed out\n");
        qt->quit();
    });
    qt->exec();
    std::fflush(stdout);
    return status;
}

int paramsCommand(const std::vector<std::string>& args) {
    ToolArgs a(args, kUsage, {{"--apply"}, {"--version", "--webinfo-id"}});
    if (!a) return a.fail();
    if (a.word(0) == "scan") return scanCommand(a);
    if (a.word(0) == "fetch") return fetchCommand(a);
    return a.fail("unknown subcommand '" + a.word(0) + "'");
}

}  // namespace

KALIMO_TOOL_COMMAND("params", kUsage, paramsCommand);

}  // namespace kalimo::tool
