// kalimo-tool site: the content site of the launcher pages — make a static site from a folder laid
// out like Data/, write the offline pages, say which address each page is loaded from.
#include "ToolApplication.h"
#include "ToolArgs.h"
#include "ToolCommand.h"

#include "core/Settings.h"
#include "launcher/ContentSite.h"
#include "launcher/SiteMaker.h"
#include "platform/ExecutablePath.h"

#include <cstdio>

namespace kalimo::tool {
namespace {

constexpr const char* kUsage =
    "site make CONTENT_DIR OUT_DIR [--base URL] [--skin 1-6]  -- a static content site from a folder laid out "
    "like Data/ (屏保相册 相册模板 动画 主题 墙纸): pages under OUT_DIR/SubPage/, files beside them; any web "
    "server can host it (python3 -m http.server) | site pages [OUT_DIR]  -- write the offline pages from the "
    "program's data (default: its Pages folder) | site show  -- the content site in use (CONFIG WEB_SITE of "
    "cfty.xl, KALIMO_WEB_SITE over it) and the address of each page";

int makeCommand(ToolArgs& a) {
    if (!a.wordCount(3, 3)) return a.fail();
    launcher::SiteMakeOptions options;
    if (auto base = a.text("--base")) options.baseUrl = *base;
    if (!a.number("--skin", 1, 6, options.skin)) return a.fail();
    options.shippedDir = launcher::shippedPagesDir(platform::executablePath());
    auto qt = makeQtApplication(QtKind::Gui);  // picture plug-ins for the thumbnails
    const launcher::SiteMakeReport report = launcher::makeContentSite(a.word(1), a.word(2), options);
    for (const std::string& line : report.skipped) std::fprintf(stderr, "kalimo-tool: skipped %s\n", line.c_str());
    if (!report.ok) return fail(report.error);
    std::printf("made %s: %d files offered\n", a.word(2).c_str(), report.offered);
    return 0;
}

int pagesCommand(ToolArgs& a) {
    if (!a.wordCount(1, 2)) return a.fail();
    AppContext& ctx = prepareProgramContext();
    const std::filesystem::path out = a.words().size() > 1 ? std::filesystem::path(a.word(1)) : launcher::offlinePagesDir(ctx);
    std::string error;
    if (!launcher::writeOfflinePages(launcher::offlinePageInput(ctx), out, &error)) return fail(error);
    std::printf("%s\n", out.string().c_str());
    return 0;
}

int showCommand(ToolArgs& a) {
    if (!a.wordCount(1, 1)) return a.fail();
    AppContext& ctx = prepareProgramContext();
    const std::string site = launcher::resolveContentSite(ConfigStore(ctx.configFile));
    if (site.empty()) std::printf("site: none (offline pages in %s)\n", launcher::offlinePagesDir(ctx).string().c_str());
    else std::printf("site: %s\n", site.c_str());
    for (std::string_view page : launcher::kContentPages) {
        const std::string url = site.empty() ? launcher::offlinePageUrl(launcher::offlinePagesDir(ctx), page)
                                             : launcher::pageUrl(site, page);
        std::printf("%.*s %s\n", int(page.size()), page.data(), url.c_str());
    }
    return 0;
}

int siteCommand(const std::vector<std::string>& args) {
    ToolArgs a(args, kUsage, {{}, {"--base", "--skin"}});
    if (!a) return a.fail();
    const std::string sub = a.word(0);
    if (sub == "make") return makeCommand(a);
    if (sub == "pages") return pagesCommand(a);
    if (sub == "show") return showCommand(a);
    return a.fail("site: make, pages or show");
}

}  // namespace

KALIMO_TOOL_COMMAND("site", kUsage, siteCommand);

}  // namespace kalimo::tool
