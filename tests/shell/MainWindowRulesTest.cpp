// The main window's rules with a fake window: tabs, opening shown or hidden, timers, closing and
// the tray icon.
#include "shell/MainWindowRules.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace kalimo {
namespace {

struct FakeHost : MainWindowHost {
    std::vector<std::string> calls;
    std::map<MainTimer, int> armed;
    bool tray = true;
    std::function<void()> onCloseHint;

    void armTimer(MainTimer t, int ms) override { armed[t] = ms; }
    void disarmTimer(MainTimer t) override { armed.erase(t); }
    void selectPage(int page) override { calls.push_back("page " + std::to_string(page)); }
    void setSlogan(const std::string& text) override { calls.push_back("slogan " + text); }
    void loadWebPage(int page, const std::string& name, const std::string& a) override {
        calls.push_back("web " + std::to_string(page) + " " + name + " " + (a.empty() ? "offline" : a));
    }
    void tabsChanged() override { calls.push_back("tabs"); }
    void showWindow(WindowShow how) override {
        static const char* names[] = {"normal", "centred", "maximised", "minimised"};
        calls.push_back(std::string("show ") + names[int(how)]);
    }
    void setMaximisedLook(bool on) override { calls.push_back(on ? "look maximised" : "look normal"); }
    void minimiseAndHide() override { calls.push_back("hide"); }
    void moveOffScreen() override { calls.push_back("offscreen"); }
    bool trayAvailable() override { return tray; }
    void showCloseHint() override {
        calls.push_back("close hint");
        if (onCloseHint) onCloseHint();
    }
    void exitProgram() override { calls.push_back("exit"); }
    void startChecks() override { calls.push_back("checks"); }
    void idleTick() override { calls.push_back("idle"); }
    void launchSaver() override { calls.push_back("launch"); }
    void deleteTemporaryFiles() override { calls.push_back("cleanup"); }
};

struct MainWindowRulesTest : ::testing::Test {
    test::TempDir dir;
    AppContext ctx;
    Settings settings{dir / "cfty.xl"};
    FakeHost host;
    void SetUp() override { ctx.webBase = "https://site/SubPage/"; }
};

TEST_F(MainWindowRulesTest, TabsFollowDefaultParam) {
    auto names = [](const std::vector<TabButton>& tabs) {
        std::vector<std::string> out;
        for (const auto& t : tabs) out.push_back(t.name);
        return out;
    };
    const auto plain = tabButtons(false);
    EXPECT_EQ(names(plain), (std::vector<std::string>{"屏幕保护", "相册制作", "主题制作", "背景墙纸", "系统管理"}));
    // Empty slots take no room: "系统管理" sits right after "背景墙纸".
    for (std::size_t k = 0; k < plain.size(); ++k) {
        EXPECT_EQ(plain[k].x, 4 + 80 * int(k));
        EXPECT_EQ(plain[k].y, 24);
        EXPECT_EQ(plain[k].width, 80);
        EXPECT_EQ(plain[k].height, 26);
    }
    EXPECT_EQ(plain[4].page, 5);

    const auto extra = tabButtons(true);
    EXPECT_EQ(names(extra), (std::vector<std::string>{"屏幕保护", "相册制作", "主题制作", "背景墙纸", "系统管理",
                                                      "网址导航", "应用平台", "Kalimo频道"}));
    EXPECT_EQ(extra[7].page, 8);
    EXPECT_EQ(extra[7].x, 4 + 80 * 7);

    settings.setDefaultParam("5164083");
    EXPECT_EQ(MainWindowRules(ctx, settings, host).tabs().size(), 8u);
    settings.setDefaultParam("5164084");
    EXPECT_EQ(MainWindowRules(ctx, settings, host).tabs().size(), 5u);
}

TEST_F(MainWindowRulesTest, TitleAndAddresses) {
    EXPECT_EQ(mainTitle("Kalimo", "1.0.0.1"), "Kalimo 1.0");
    EXPECT_EQ(mainTitle("Kalimo", "1."), "Kalimo");
    EXPECT_EQ(versionLine("1.0.0.1"), "版本：1.0.0.1");
    EXPECT_EQ(pageAddress("https://s/SubPage/", 1), "https://s/SubPage/MainList.htm");
    EXPECT_EQ(pageAddress("https://s/SubPage/", 8), "https://s/SubPage/KalimoChannel.htm");
    EXPECT_EQ(pageAddress("https://s/SubPage/", 5), "");  // the system page has no web page
    EXPECT_EQ(pageAddress("https://s/SubPage/", 11), "");
    EXPECT_EQ(pageAddress("", 1), "");  // no content site: the offline copy
    for (const char* ok : {"http://a.b/", "HTTPS://a.b/x"}) EXPECT_TRUE(isWebAddress(ok)) << ok;
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "https://", "ftp://a", "/bin/sh", ""})
        EXPECT_FALSE(isWebAddress(bad)) << bad;
}

TEST_F(MainWindowRulesTest, OpeningShownSelectsTheFirstTabAndStartsTheTimers) {
    MainWindowRules rules(ctx, settings, host);
    rules.open();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"page 1", "slogan 剧情式的相册屏幕保护，让你的相片动起来!",
                                                    "show centred"}));
    EXPECT_TRUE(ctx.mainVisible);
    EXPECT_EQ(host.armed[MainTimer::Start], 60);
    EXPECT_EQ(host.armed[MainTimer::TabLoad], 1);
    EXPECT_EQ(host.armed.count(MainTimer::Hide), 0u);

    host.calls.clear();
    rules.timerFired(MainTimer::TabLoad);
    rules.timerFired(MainTimer::Start);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"web 1 MainList.htm https://site/SubPage/MainList.htm", "checks"}));
    EXPECT_EQ(host.armed[MainTimer::IdleWatch], 1000);

    // A second press of the current tab does nothing; the system page has nothing to load.
    host.calls.clear();
    host.armed.clear();
    EXPECT_FALSE(rules.pressTab(1));
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(rules.pressTab(5));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"page 5", "slogan 管理系统中的程序和游戏，让你操作方便快捷!"}));
    EXPECT_EQ(host.armed.count(MainTimer::TabLoad), 0u);
    EXPECT_FALSE(rules.pressTab(0));
    EXPECT_FALSE(rules.pressTab(11));
    EXPECT_EQ(rules.currentPage(), 5);
}

// Without a content site every page still loads, from its offline copy; DefaultParam "1" arriving
// while the program runs shows the three extra tabs at once.
TEST_F(MainWindowRulesTest, NoSiteLoadsOfflineCopiesAndExtraTabsComeAtOnce) {
    ctx.webBase.clear();
    MainWindowRules rules(ctx, settings, host);
    rules.open();
    host.calls.clear();
    rules.timerFired(MainTimer::TabLoad);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"web 1 MainList.htm offline"}));
    EXPECT_FALSE(rules.pressTab(8)) << "no such tab yet";

    host.calls.clear();
    rules.showHiddenTabs();
    rules.showHiddenTabs();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"tabs"}));
    ASSERT_EQ(rules.tabs().size(), 8u);
    EXPECT_EQ(rules.tabs()[7].name, "Kalimo频道");
    EXPECT_TRUE(rules.pressTab(8));
    rules.timerFired(MainTimer::TabLoad);
    EXPECT_EQ(host.calls.back(), "web 8 KalimoChannel.htm offline");
}

TEST_F(MainWindowRulesTest, HiddenStartStaysHiddenUntilTheTrayIconIsClicked) {
    ctx.hideState = 1;
    MainWindowRules rules(ctx, settings, host);
    rules.open();
    EXPECT_EQ(host.calls.back(), "offscreen");
    EXPECT_FALSE(ctx.mainVisible);
    ASSERT_EQ(host.armed[MainTimer::Hide], 50);
    host.calls.clear();
    rules.timerFired(MainTimer::Hide);
    rules.timerFired(MainTimer::Hide);
    EXPECT_EQ(ctx.hideState, 2);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"hide", "hide"}));

    // The menu opening ends the hidden start without showing anything.
    rules.trayMenuOpening();
    EXPECT_EQ(ctx.hideState, 0);
    host.calls.clear();
    rules.timerFired(MainTimer::Hide);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(host.armed.count(MainTimer::Hide), 0u);

    rules.trayClicked();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"show centred"}));
    EXPECT_TRUE(ctx.mainVisible);
}

TEST_F(MainWindowRulesTest, HiddenStartWithoutATrayStartsMinimised) {
    ctx.hideState = 1;
    host.tray = false;
    MainWindowRules rules(ctx, settings, host);
    rules.open();
    EXPECT_EQ(host.calls.back(), "show minimised");
    EXPECT_EQ(ctx.hideState, 0);
    EXPECT_EQ(host.armed.count(MainTimer::Hide), 0u);
}

TEST_F(MainWindowRulesTest, TrayClicksToggleAndRememberMaximised) {
    MainWindowRules rules(ctx, settings, host);
    rules.open();
    rules.toggleMaximised();
    host.calls.clear();
    rules.trayClicked();
    rules.trayClicked();
    rules.restore();  // already shown: nothing
    EXPECT_EQ(host.calls, (std::vector<std::string>{"hide", "show maximised"}));
    rules.toggleMaximised();
    EXPECT_EQ(host.calls.back(), "show normal");
    rules.trayClicked();
    host.calls.clear();
    rules.restore();
    EXPECT_EQ(host.calls, (std::vector<std::string>{"show centred"}));
}

TEST_F(MainWindowRulesTest, Closing) {
    struct Case {
        const char* config;
        bool tray;
        bool hintChoosesExit;
        std::vector<std::string> expected;
        bool visibleAfter;
    } cases[] = {
        {"", true, false, {"hide"}, false},
        {"AppCloseAction=1\r\n", true, false, {"exit"}, true},
        {"AppCloseHint=1\r\n", true, false, {"close hint", "hide"}, false},
        {"AppCloseHint=1\r\n", true, true, {"close hint", "exit"}, true},
        // No tray to come back through: the window goes to the task bar instead.
        {"", false, false, {"show minimised"}, false},
    };
    for (const Case& c : cases) {
        test::writeText(dir / "cfty.xl", std::string("[CONFIG]\r\n") + c.config);
        FakeHost h;
        h.tray = c.tray;
        if (c.hintChoosesExit) h.onCloseHint = [&] { settings.setCloseEndsProgram(true); };
        ctx.mainVisible = true;
        MainWindowRules rules(ctx, settings, h);
        rules.closeRequested();
        EXPECT_EQ(h.calls, c.expected) << c.config;
        EXPECT_EQ(ctx.mainVisible, c.visibleAfter) << c.config;
    }
}

TEST_F(MainWindowRulesTest, LaunchAndCleanupTimers) {
    MainWindowRules rules(ctx, settings, host);
    rules.launchSoon();
    rules.cleanUpSoon();
    EXPECT_EQ(host.armed[MainTimer::Launch], 10);
    EXPECT_EQ(host.armed[MainTimer::Cleanup], 600);
    EXPECT_FALSE(timerRepeats(MainTimer::Launch));
    EXPECT_TRUE(timerRepeats(MainTimer::IdleWatch));
    rules.timerFired(MainTimer::Launch);
    rules.timerFired(MainTimer::Cleanup);
    rules.timerFired(MainTimer::IdleWatch);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"launch", "cleanup", "idle"}));
}

}  // namespace
}  // namespace kalimo
