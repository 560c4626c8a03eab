#pragma once
// The check of the vendor's parameter page on the screensaver settings page, without widgets:
// 60 s after the page opens the hidden browser loads the page; a recognised page is shown as a
// panel and its markers take effect; a web-information pop-up is offered again after 180 s while
// it has not been shown. The widget (ui/UpdateCheckView) owns the browser and the timers.

#include "core/AppContext.h"
#include "core/ConfigStore.h"
#include "core/Process.h"
#include "download/ParamScan.h"

#include <string>

namespace kalimo {

class UpdateCheckHost {
public:
    virtual ~UpdateCheckHost() = default;
    virtual void navigate(const std::string& url) = 0;
    // Shows the browser as the panel (recognised) or moves it out of sight.
    virtual void placeBrowser(bool recognised) = 0;
    // DefaultParam "1": the three hidden main-window tabs and the "娱乐频道" button.
    virtual void showHiddenFeatures() = 0;
    // The update dialog "软件更新下载"; the program exits after it.
    virtual void openUpdateDialog() = 0;
    // Starts the 180 s re-offer timer.
    virtual void startReofferTimer() = 0;
};

class UpdateCheck {
public:
    static constexpr int kLoadDelayMs = 60000;
    static constexpr int kReofferMs = 180000;

    UpdateCheck(AppContext& ctx, ConfigStore& config, Process& process, UpdateCheckHost& host);

    // Empty when no content site is set: there is nothing to check then.
    std::string pageAddress() const { return ctx_.webBase.empty() ? std::string() : ctx_.webBase + "MainList.htm"; }
    bool recognised() const { return recognised_; }
    // Address of the web navigation page named by the page; empty until one was.
    const std::string& navigatePage() const { return navigatePage_; }

    // The one-shot 60 s timer: loads the page unless it is already recognised.
    void loadDue();
    // The browser finished a load. Scans the page once and applies what it asks for.
    ParamDecisions documentCompleted(const std::string& finalUrl, const std::string& title, const std::string& html);
    // The 180 s timer fired. True when the timer is to stop (no show running).
    bool reofferDue(bool saverRunning);

private:
    AppContext& ctx_;
    ConfigStore& config_;
    Process& process_;
    UpdateCheckHost& host_;
    bool recognised_ = false;
    std::string navigatePage_;
    std::string offeredArgument_;
    int offeredNumber_ = 0;
};

}  // namespace kalimo
