#pragma once
// The main window's rules without the window: its pages and tab slots, the opening, the timers,
// the close behaviour and the tray icon's clicks. The window (ui/MainWindow) owns the widgets and
// timers and forwards their events here; tests drive the rules with a fake host.

#include "core/AppContext.h"
#include "core/Settings.h"

#include <array>
#include <string>
#include <vector>

namespace kalimo {

inline constexpr int kPageCount = 10;

// The ten pages, numbered 1 … 10: screensaver, album, theme, wallpaper, system, navigation,
// application, channel, games, tools.
struct PageInfo {
    int page;
    const char* tab;
    const char* slogan;
    const char* webPage;  // nullptr: no embedded web page
};
const std::array<PageInfo, kPageCount>& mainPages();
const PageInfo& pageInfo(int page);  // page 1 … 10

enum class TabShown { Always, HiddenButtons, Never };
// The 14 tab slots in their fixed order; page 0 with no name is an empty slot, page 0 with a name
// a tab that has no page and is never shown.
struct TabSlot {
    int page;
    const char* name;
    TabShown shown;
};
const std::array<TabSlot, 14>& tabSlots();

inline constexpr int kTabWidth = 80;
inline constexpr int kTabHeight = 26;
inline constexpr int kTabTop = 24;
inline constexpr int kTabLeft = 4;
inline constexpr int kDragBandHeight = 50;  // the top band acts as the title bar
inline constexpr int kPageLeft = 5;
inline constexpr int kPageTop = 60;

struct TabButton {
    int page;
    std::string name;
    int x, y, width, height;
};
// The tab buttons shown, in slot order, each placed after the one before.
std::vector<TabButton> tabButtons(bool hiddenButtons);

// "Kalimo 1.0": the name, a blank and the version's first three characters; the name alone when
// the version is shorter.
std::string mainTitle(const std::string& applicationName, const std::string& version);
std::string versionLine(const std::string& version);  // "版本：1.0.0.1"
// Address of a page's embedded web page on the content site; empty when it has none or when there
// is no site (an empty web base: the offline pages serve).
std::string pageAddress(const std::string& webBase, int page);
// Only http and https addresses are opened from the window.
bool isWebAddress(const std::string& address);

enum class MainTimer { TabLoad, Hide, Start, IdleWatch, Launch, Cleanup };
inline constexpr int kTabLoadMs = 1;
inline constexpr int kHideMs = 50;
inline constexpr int kStartMs = 60;
inline constexpr int kIdleWatchMs = 1000;
inline constexpr int kLaunchMs = 10;
inline constexpr int kCleanupMs = 600;
// Hide and IdleWatch repeat until disarmed; the others fire once.
bool timerRepeats(MainTimer timer);

enum class WindowShow {
    Normal,          // back from maximised, where it was
    NormalCentred,   // normal size, centred on the screen
    Maximised,
    Minimised,       // on the task bar, not hidden
};

// What the rules need from the window and from the program around it.
class MainWindowHost {
public:
    virtual ~MainWindowHost() = default;
    virtual void armTimer(MainTimer timer, int ms) = 0;
    virtual void disarmTimer(MainTimer timer) = 0;
    // Marks the page's tab selected and the others not, shows the page scrolled to its top and
    // hides the other pages.
    virtual void selectPage(int page) = 0;
    virtual void setSlogan(const std::string& text) = 0;
    // The page's web page `pageName` ("MainList.htm" …), from the content site at `address`, or
    // its offline copy when the address is empty.
    virtual void loadWebPage(int page, const std::string& pageName, const std::string& address) = 0;
    // The tab buttons changed (the extra tabs were switched on): lay them out from tabs().
    virtual void tabsChanged() {}
    // Shows the window as asked, on top and with the focus.
    virtual void showWindow(WindowShow how) = 0;
    virtual void setMaximisedLook(bool maximised) = 0;  // the "□" button's tooltip, the outline
    virtual void minimiseAndHide() = 0;
    virtual void moveOffScreen() = 0;
    // A tray (StatusNotifier host or XEmbed tray) shows our icon: hiding is safe.
    virtual bool trayAvailable() = 0;
    virtual void showCloseHint() = 0;  // modal
    virtual void exitProgram() = 0;
    // Timer work that belongs to the music player and the idle watch.
    virtual void startChecks() = 0;  // start timer: the MP3 check, then the idle watch
    virtual void idleTick() = 0;
    virtual void launchSaver() = 0;
    virtual void deleteTemporaryFiles() = 0;
};

class MainWindowRules {
public:
    MainWindowRules(AppContext& context, Settings& settings, MainWindowHost& host);

    // Opening, once the controls exist: the first tab, shown centred or hidden, the start timer.
    void open();
    // False when the page is already current (a second press does nothing) or has no tab shown.
    bool pressTab(int page);
    void timerFired(MainTimer timer);
    // The "X" button and the window's close request.
    void closeRequested();
    // Left button released on the tray icon.
    void trayClicked();
    // The tray menu opens (a right click): the hidden start is over.
    void trayMenuOpening();
    // Tray entry "恢复".
    void restore();
    void toggleMaximised();
    // DefaultParam "1" of the parameter page: the extra tabs appear now, not at the next start.
    void showHiddenTabs();
    // The launch timer: launchSaver 10 ms from now (message 38365 asks for it at once instead).
    void launchSoon();
    // After a show: the temporary files go 600 ms later.
    void cleanUpSoon();

    int currentPage() const { return currentPage_; }
    bool maximised() const { return maximised_; }
    bool hiddenButtons() const { return hiddenButtons_; }
    const std::vector<TabButton>& tabs() const { return tabs_; }
    const std::string& slogan() const { return slogan_; }

private:
    void showAgain();

    AppContext& ctx_;
    Settings& settings_;
    MainWindowHost& host_;
    bool hiddenButtons_ = false;
    std::vector<TabButton> tabs_;
    int currentPage_ = 0;
    bool maximised_ = false;
    bool minimisedByHide_ = false;
    std::string slogan_;
};

}  // namespace kalimo
