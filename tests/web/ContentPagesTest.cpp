// The tabs' web pages through the web engine, against a server of the test on 127.0.0.1: a tab
// press loads its page, a site that fails or is silent gives way to the offline copy, and a click
// on a download element of a page reaches the real download window, which fetches the file.
#include "core/ConfigStore.h"
#include "core/Settings.h"
#include "core/Startup.h"
#include "download/QueueDownload.h"
#include "launcher/ContentSite.h"
#include "platform/web/WebModule.h"
#include "support/HttpTestServer.h"
#include "support/RoleChild.h"
#include "support/TempDir.h"
#include "ui/ContentView.h"
#include "ui/MainWindow.h"
#include "support/WebApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <QWebEngineView>

#include <memory>

namespace kalimo {
namespace {
namespace fs = std::filesystem;
using test::TempDir;

void application() {
    qputenv("no_proxy", "127.0.0.1");
    qunsetenv("http_proxy");
    test::webApplication();
}

std::string offlinePage(const TempDir& dir, const std::string& name) {
    const fs::path file = dir / name;
    test::writeText(file, "<html><head><meta charset=\"utf-8\"><title>offline</title></head><body>本机页面</body></html>");
    return "file://" + file.string();
}

std::string shownTitle(ui::ContentView& view) { return view.view()->title().toStdString(); }

// Starts the program's roles ("下载" and QueueDownload start " ,-DLFile") as processes of the test.
class ChildProcess final : public Process {
public:
    explicit ChildProcess(std::vector<std::string> env) : env_(std::move(env)) {}
    std::optional<long> startSelf(const std::string& role) override {
        children.push_back(std::make_unique<test::RoleChild>(std::vector<std::string>{role}, env_));
        return children.back()->started() ? std::optional<long>(1) : std::nullopt;
    }
    std::optional<long> startProgram(const std::string&, const std::vector<std::string>&) override { return {}; }
    bool openUrl(const std::string&) override { return false; }
    std::vector<std::unique_ptr<test::RoleChild>> children;

private:
    std::vector<std::string> env_;
};

// The site's page when it answers; the offline copy when there is no site, it answers with an
// error, nobody listens, or it keeps silent past the wait.
TEST(ContentPages, SitePageOrOfflineCopy) {
    application();
    test::HttpTestServer server;
    server.setPage("WallPaper.htm", "<html><head><title>site</title></head><body>墙纸</body></html>");
    TempDir dir;
    const std::string offline = offlinePage(dir, "WallPaper.htm");
    struct Case {
        const char* what;
        std::string site;
        const char* title;
        bool offline;
    };
    const Case cases[] = {
        {"site answers", server.url("/SubPage/WallPaper.htm"), "site", false},
        {"no site", "", "offline", true},
        {"404", server.url("/SubPage/Nothing.htm"), "offline", true},
        {"nobody listens", "http://127.0.0.1:1/SubPage/WallPaper.htm", "offline", true},
        {"silent", server.url("/stall/100000"), "offline", true},
    };
    for (const Case& c : cases) {
        ui::ContentView view(nullptr, {});
        view.resize(400, 300);
        view.show();
        view.load(c.site, offline);
        EXPECT_TRUE(test::pumpUntil([&] { return shownTitle(view) == c.title; }, ui::ContentPanel::kSiteWaitMs + 15000))
            << c.what << ": shows " << shownTitle(view) << " at " << view.shownUrl();
        EXPECT_EQ(view.showingOffline(), c.offline) << c.what;
    }
}

struct MainWindowFixture {
    TempDir home, pages;
    AppContext ctx;
    RecordingProcess process;
    std::vector<std::string> downloads, actions;
    std::unique_ptr<MainWindow> window;

    explicit MainWindowFixture(const std::string& webBase, Process* roles = nullptr) {
        application();
        setPaths(ctx, home.path());
        ctx.configFile = home / "cfty.xl";
        ctx.webBase = webBase;
        ctx.mainWidth = 1060;
        ctx.mainHeight = 680;
        MainWindowSetup setup;
        setup.context = &ctx;
        setup.process = roles ? roles : &process;
        setup.offlineUrl = [this](const std::string& name) { return offlinePage(pages, name); };
        setup.contentView = [this, roles](QWidget* parent) -> ui::ContentPanel* {
            ui::ContentPanel::Hooks hooks;
            hooks.download = [this, roles](const std::string& self, const std::string& pageUrl) {
                downloads.push_back(self + " @ " + pageUrl);
                if (!roles) return;
                const auto argument = launcher::resolveDownloadAttribute(self, pageUrl);
                ASSERT_TRUE(argument) << self;
                ConfigStore config(ctx.configFile);
                EXPECT_EQ(queueDownload(config, *roles, *argument), QueueResult::Queued);
            };
            hooks.action = [this](const std::string& url) { actions.push_back(url); };
            return new ui::ContentView(parent, std::move(hooks));
        };
        window = std::make_unique<MainWindow>(setup);
        window->open();
    }
    ui::ContentView* view(int page) { return dynamic_cast<ui::ContentView*>(window->contentPanel(page)); }
    void press(int page) { window->findChild<QPushButton*>(QString("tab%1").arg(page))->click(); }
    bool runScript(ui::ContentView& v, const QString& script) {
        bool done = false;
        v.view()->page()->runJavaScript(script, [&](const QVariant&) { done = true; });
        return test::pumpUntil([&] { return done; }, 5000);
    }
};

TEST(ContentPages, TabPressLoadsItsPageBesideTheNativeControls) {
    test::HttpTestServer server;
    server.setPage("ScreenSave.htm", "<html><head><title>albums</title></head><body>相册</body></html>");
    server.setPage("WallPaper.htm", "<html><head><title>walls</title></head><body>墙纸</body></html>");
    MainWindowFixture f(server.url("/SubPage/"));
    EXPECT_EQ(f.view(4), nullptr) << "nothing loads before its tab is pressed";
    f.press(4);
    ASSERT_TRUE(test::pumpUntil([&] { return f.view(4) && shownTitle(*f.view(4)) == "walls"; }, 20000));
    EXPECT_EQ(f.view(4)->requestedUrl(), server.url("/SubPage/WallPaper.htm"));

    // The album page keeps its tool buttons; the web page sits beside them, not over them.
    f.press(2);
    ASSERT_TRUE(test::pumpUntil([&] { return f.view(2) && shownTitle(*f.view(2)) == "albums"; }, 20000));
    const QWidget* page = f.window->page(2);
    const QWidget* web = f.view(2)->widget();
    const QRect webRect(web->mapTo(page, QPoint(0, 0)), web->size());
    for (QPushButton* tool : page->findChildren<QPushButton*>()) {
        const QRect toolRect(tool->mapTo(page, QPoint(0, 0)), tool->size());
        EXPECT_FALSE(webRect.intersects(toolRect)) << tool->text().toStdString();
    }
}

// A click on a page's download element queues it (relative address resolved against the page),
// the download window fetches it into its kind's folder; a "kalimo:" link goes to the program and
// the page stays where it is.
TEST(ContentPages, ClickOnDownloadElementFetchesTheFileThroughTheDownloadWindow) {
    test::HttpTestServer server;
    server.setPage("ScreenSave.htm",
                   "<html><head><title>albums</title></head><body>"
                   "<div id=\"album\" self=\"1,/file/5000,春天.sc_\"><span id=\"inner\">春天</span></div>"
                   "<a id=\"tool\" href=\"kalimo:tool?name=albummaker\">制作</a></body></html>");
    TempDir home, runtime;
    Settings(ConfigStore(home / "cfty.xl")).setUpdateTime(std::time(nullptr));
    // A runtime folder of its own: the download window's single-instance guard lives there, and
    // another test's download window must not hold it.
    ChildProcess roles({"KALIMO_HOME=" + home.path().string(), "XDG_RUNTIME_DIR=" + runtime.path().string(),
                        "QT_QPA_PLATFORM=offscreen", "http_proxy=",
                        "https_proxy=", "no_proxy=127.0.0.1"});
    MainWindowFixture f(server.url("/SubPage/"), &roles);
    // The fixture's own home holds the configuration the roles read.
    f.ctx.configFile = home / "cfty.xl";
    f.press(2);
    ASSERT_TRUE(test::pumpUntil([&] { return f.view(2) && shownTitle(*f.view(2)) == "albums"; }, 20000));

    ASSERT_TRUE(f.runScript(*f.view(2), "document.getElementById('inner').click()"));
    ASSERT_TRUE(test::pumpUntil([&] { return !f.downloads.empty(); }, 5000));
    EXPECT_EQ(f.downloads[0], "1,/file/5000,春天.sc_ @ " + server.url("/SubPage/ScreenSave.htm"));
    const fs::path target = home / "Data" / "屏保相册" / "春天.sc_";
    EXPECT_TRUE(test::waitUntil([&] { return fs::exists(target) && fs::file_size(target) == 5000; }, 20000));
    ASSERT_FALSE(roles.children.empty());

    ASSERT_TRUE(f.runScript(*f.view(2), "document.getElementById('tool').click()"));
    ASSERT_TRUE(test::pumpUntil([&] { return !f.actions.empty(); }, 5000));
    EXPECT_EQ(f.actions[0], "kalimo:tool?name=albummaker");
    EXPECT_EQ(f.view(2)->shownUrl(), server.url("/SubPage/ScreenSave.htm"));
    ConfigStore(home / "cfty.xl").writeString(kDownloadSection, "FLAG", "9");
}

}  // namespace
}  // namespace kalimo
