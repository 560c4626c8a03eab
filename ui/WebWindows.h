#pragma once
// The windows that hold a web browser, as the rest of the program sees them. They are made by the
// web module (app/web/WebModule.h), which a process loads only when it shows web content; this
// header has no web engine headers.

#include <QStringList>

#include <functional>
#include <string>

class QWidget;

namespace kalimo::ui {

// The update check of the screensaver settings page: a hidden browser on the page that loads the
// vendor's parameter page, shows it as a panel when it is the real page, and applies its markers
// (download/UpdateCheck). Made when the check is due; the settings page owns it.
class UpdateCheckPanel {
public:
    struct Hooks {
        std::function<bool()> saverRunning;        // a screensaver show is on
        std::function<void()> showHiddenFeatures;  // DefaultParam "1"
        // The page says the program is too old: the update dialog over `window`, then the end of
        // the program (scripts print it instead).
        std::function<void(QWidget* window)> updateRequired;
        // After every completed load, with what the page asked for.
        std::function<void(bool recognised, const QStringList& decisions)> checked;
    };
    virtual ~UpdateCheckPanel() = default;
    // Loads the parameter page now, unless it was recognised already.
    virtual void loadNow() = 0;
    // Loads `url` in the hidden browser (scripts try other addresses).
    virtual void load(const std::string& url) = 0;
};

// The web page of a main-window tab (and of the channel's menu): a web view that loads the content
// site's page and falls back to the offline copy when there is no site, or when the site fails or
// does not answer within `kSiteWaitMs`. Clicks on the page's download elements (`self`) and its
// "kalimo:" links come back through the hooks; the page never follows a "kalimo:" link itself.
class ContentPanel {
public:
    static constexpr int kSiteWaitMs = 5000;
    struct Hooks {
        // A left click on an element carrying self="KIND,URL,NAME", with the URL of the page.
        std::function<void(const std::string& self, const std::string& pageUrl)> download;
        // A "kalimo:" link of the page.
        std::function<void(const std::string& url)> action;
        // A link the page wants in a new window: the desktop's browser.
        std::function<void(const std::string& url)> openExternal;
    };
    virtual ~ContentPanel() = default;
    virtual QWidget* widget() = 0;
    // Loads `siteUrl`, or `offlineUrl` when `siteUrl` is empty, fails or is late.
    virtual void load(const std::string& siteUrl, const std::string& offlineUrl) = 0;
    // Loads the current page again (the offline copy after its files changed).
    virtual void reload() = 0;
    // The address asked for last and whether the offline copy stands in for it.
    virtual std::string requestedUrl() const = 0;
    virtual bool showingOffline() const = 0;
    // The address shown now (after redirects), empty before the first load.
    virtual std::string shownUrl() const = 0;
};

// What the entertainment channel asks of the desktop; either may be empty (the tool's window, tests).
struct ChannelHooks {
    std::function<void()> lockWorkstation;  // after closing, when PASSWORD asks for it
    std::function<void()> click;            // a synthetic left click once the window is in front again
};

}  // namespace kalimo::ui
