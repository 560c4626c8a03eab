#include "shell/MainWindowRules.h"

#include <cctype>

namespace kalimo {

const std::array<PageInfo, kPageCount>& mainPages() {
    static const std::array<PageInfo, kPageCount> table{{
        {1, "屏幕保护", "剧情式的相册屏幕保护，让你的相片动起来!", "MainList.htm"},
        {2, "相册制作", "最新相册效果、FLASH影片、精选屏保，让你新鲜每一天!", "ScreenSave.htm"},
        {3, "主题制作", "用自己的相片做主题，使你的桌面与从不同!", "Theme.htm"},
        {4, "背景墙纸", "精选高清晰度背景墙纸!", "WallPaper.htm"},
        {5, "系统管理", "管理系统中的程序和游戏，让你操作方便快捷!", nullptr},
        {6, "网址导航", "各类热门网址导航，上网冲浪看我的!", "Navigate.htm"},
        {7, "应用平台", "网络应用使用更方便!", "AppFlat.htm"},
        {8, "Kalimo频道", "生活、娱乐、休闲尽在这里!", "KalimoChannel.htm"},
        {9, "休闲游戏", "享受生活，快乐游戏!", nullptr},
        {10, "实用工具", "丰富实用的工具，让你工作生活更方便!", nullptr},
    }};
    return table;
}

const PageInfo& pageInfo(int page) {
    return mainPages()[std::size_t(page >= 1 && page <= kPageCount ? page - 1 : 0)];
}

const std::array<TabSlot, 14>& tabSlots() {
    static const std::array<TabSlot, 14> table{{
        {1, "屏幕保护", TabShown::Always},
        {2, "相册制作", TabShown::Always},
        {3, "主题制作", TabShown::Always},
        {4, "背景墙纸", TabShown::Always},
        {0, nullptr, TabShown::Never},
        {5, "系统管理", TabShown::Always},
        {6, "网址导航", TabShown::HiddenButtons},
        {7, "应用平台", TabShown::HiddenButtons},
        {0, nullptr, TabShown::Never},
        {8, "Kalimo频道", TabShown::HiddenButtons},
        {0, "交友", TabShown::Never},
        {0, "电脑", TabShown::Never},
        {0, "空间", TabShown::Never},
        {0, "团购", TabShown::Never},
    }};
    return table;
}

std::vector<TabButton> tabButtons(bool hiddenButtons) {
    std::vector<TabButton> out;
    for (const TabSlot& slot : tabSlots()) {
        const bool shown = slot.shown == TabShown::Always || (slot.shown == TabShown::HiddenButtons && hiddenButtons);
        if (!shown) continue;
        const int k = int(out.size());
        out.push_back({slot.page, slot.name, kTabLeft + kTabWidth * k, kTabTop, kTabWidth, kTabHeight});
    }
    return out;
}

std::string mainTitle(const std::string& applicationName, const std::string& version) {
    if (version.size() < 3) return applicationName;
    return applicationName + " " + version.substr(0, 3);
}

std::string versionLine(const std::string& version) { return "版本：" + version; }

std::string pageAddress(const std::string& webBase, int page) {
    if (page < 1 || page > kPageCount || !pageInfo(page).webPage || webBase.empty()) return {};
    return webBase + pageInfo(page).webPage;
}

bool isWebAddress(const std::string& address) {
    auto startsWith = [&](const char* prefix) {
        const std::string p(prefix);
        if (address.size() <= p.size()) return false;
        for (std::size_t i = 0; i < p.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(address[i])) != p[i]) return false;
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

bool timerRepeats(MainTimer timer) { return timer == MainTimer::Hide || timer == MainTimer::IdleWatch; }

MainWindowRules::MainWindowRules(AppContext& context, Settings& settings, MainWindowHost& host)
    : ctx_(context), settings_(settings), host_(host) {
    hiddenButtons_ = settings_.hiddenButtons();
    tabs_ = tabButtons(hiddenButtons_);
}

void MainWindowRules::open() {
    pressTab(1);
    if (ctx_.hideState.load() == 0) {
        host_.showWindow(WindowShow::NormalCentred);
        ctx_.mainVisible = true;
    } else if (host_.trayAvailable()) {
        ctx_.mainVisible = false;
        host_.moveOffScreen();
        host_.armTimer(MainTimer::Hide, kHideMs);
    } else {
        // Nowhere to click to bring a hidden window back: start on the task bar instead.
        ctx_.hideState = 0;
        ctx_.mainVisible = false;
        host_.showWindow(WindowShow::Minimised);
    }
    host_.armTimer(MainTimer::Start, kStartMs);
}

bool MainWindowRules::pressTab(int page) {
    if (page < 1 || page > kPageCount || page == currentPage_) return false;
    bool shown = false;
    for (const TabButton& tab : tabs_) shown = shown || tab.page == page;
    if (!shown) return false;
    currentPage_ = page;
    host_.selectPage(page);
    slogan_ = pageInfo(page).slogan;
    host_.setSlogan(slogan_);
    if (pageInfo(page).webPage) host_.armTimer(MainTimer::TabLoad, kTabLoadMs);
    return true;
}

void MainWindowRules::timerFired(MainTimer timer) {
    switch (timer) {
        case MainTimer::TabLoad: {
            if (const char* name = pageInfo(currentPage_).webPage)
                host_.loadWebPage(currentPage_, name, pageAddress(ctx_.webBase, currentPage_));
            break;
        }
        case MainTimer::Hide:
            if (ctx_.hideState.load() > 0) {
                ctx_.hideState = 2;
                host_.minimiseAndHide();
                ctx_.mainVisible = false;
            } else {
                host_.disarmTimer(MainTimer::Hide);
            }
            break;
        case MainTimer::Start:
            host_.startChecks();
            host_.armTimer(MainTimer::IdleWatch, kIdleWatchMs);
            break;
        case MainTimer::IdleWatch: host_.idleTick(); break;
        case MainTimer::Launch: host_.launchSaver(); break;
        case MainTimer::Cleanup: host_.deleteTemporaryFiles(); break;
    }
}

void MainWindowRules::closeRequested() {
    if (settings_.closeHint()) host_.showCloseHint();
    if (settings_.closeEndsProgram()) {
        host_.exitProgram();
        return;
    }
    if (host_.trayAvailable()) {
        host_.minimiseAndHide();
    } else {
        // Hidden with no tray icon to bring it back, the program could only be killed.
        host_.showWindow(WindowShow::Minimised);
    }
    ctx_.mainVisible = false;
}

void MainWindowRules::showAgain() {
    host_.showWindow(maximised_ ? WindowShow::Maximised : WindowShow::NormalCentred);
    ctx_.mainVisible = true;
}

void MainWindowRules::trayClicked() {
    ctx_.hideState = 0;
    if (ctx_.mainVisible.load()) {
        host_.minimiseAndHide();
        ctx_.mainVisible = false;
    } else {
        showAgain();
    }
}

void MainWindowRules::trayMenuOpening() { ctx_.hideState = 0; }

void MainWindowRules::restore() {
    ctx_.hideState = 0;
    if (!ctx_.mainVisible.load()) showAgain();
}

void MainWindowRules::toggleMaximised() {
    maximised_ = !maximised_;
    host_.setMaximisedLook(maximised_);
    host_.showWindow(maximised_ ? WindowShow::Maximised : WindowShow::Normal);
}

void MainWindowRules::showHiddenTabs() {
    if (hiddenButtons_) return;
    hiddenButtons_ = true;
    tabs_ = tabButtons(true);
    host_.tabsChanged();
}

void MainWindowRules::launchSoon() { host_.armTimer(MainTimer::Launch, kLaunchMs); }

void MainWindowRules::cleanUpSoon() { host_.armTimer(MainTimer::Cleanup, kCleanupMs); }

}  // namespace kalimo
