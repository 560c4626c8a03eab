#include "download/UpdateCheck.h"

#include "core/Settings.h"

namespace kalimo {

UpdateCheck::UpdateCheck(AppContext& ctx, ConfigStore& config, Process& process, UpdateCheckHost& host)
    : ctx_(ctx), config_(config), process_(process), host_(host) {}

void UpdateCheck::loadDue() {
    if (!recognised_ && !pageAddress().empty()) host_.navigate(pageAddress());
}

ParamDecisions UpdateCheck::documentCompleted(const std::string& finalUrl, const std::string& title,
                                              const std::string& html) {
    recognised_ = recognisedParameterPage(finalUrl, title, ctx_.webBase);
    ParamDecisions d;
    if (recognised_) {
        Settings settings(config_);
        d = decideParameters(scanParameterPage(html), ctx_.version, settings.webInfoId());
        switch (d.defaultParam) {
            case ParamDecisions::DefaultParam::Enable:
                settings.setDefaultParam(kHiddenButtonsParam);
                host_.showHiddenFeatures();
                break;
            case ParamDecisions::DefaultParam::Remove: settings.clearDefaultParam(); break;
            case ParamDecisions::DefaultParam::Untouched: break;
        }
        if (d.navigatePage) navigatePage_ = *d.navigatePage;
        if (d.webInfo) {
            offeredArgument_ = d.webInfo->argument();
            offeredNumber_ = d.webInfo->number;
            process_.startSelf(" ,-WebInfo " + offeredArgument_);
            host_.startReofferTimer();
        }
    }
    host_.placeBrowser(recognised_);
    if (d.updateRequired) host_.openUpdateDialog();
    return d;
}

bool UpdateCheck::reofferDue(bool saverRunning) {
    if (saverRunning) return false;
    if (!offeredArgument_.empty() && Settings(config_).webInfoId() != offeredNumber_)
        process_.startSelf(" ,-WebInfo " + offeredArgument_);
    return true;
}

}  // namespace kalimo
