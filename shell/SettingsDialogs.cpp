#include "shell/SettingsDialogs.h"

namespace kalimo {

namespace {

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

// Writes the site, or deletes the key for an empty field; false (nothing written) for an address
// the program cannot use.
bool applySite(Settings& settings, const SiteSetting& rule, const std::string& typed) {
    const std::string text = trimmed(typed);
    const std::string site = rule.normalise ? rule.normalise(text) : text;
    if (!text.empty() && site.empty()) return false;
    if (site.empty()) settings.store().deleteKey(kConfigSection, rule.key);
    else settings.store().writeString(kConfigSection, rule.key, site);
    return true;
}

}  // namespace

SettingsChoices openSettings(Settings& settings, const AutostartEntry& entry, const SiteSetting* site) {
    SettingsChoices c;
    c.autostart = entry.enabled();
    c.closeExits = settings.closeEndsProgram();
    c.listenKeyboard = settings.listenKeyboard();
    if (site) c.webSite = settings.store().readString(kConfigSection, site->key);
    return c;
}

SettingsApplyResult applySettings(Settings& settings, const AutostartEntry& entry, const SettingsChoices& choices,
                                  const SiteSetting* siteSetting) {
    if (siteSetting && !applySite(settings, *siteSetting, choices.webSite)) {
        SettingsApplyResult refused;
        refused.ok = false;
        refused.message = "内容网站的地址无效：" + trimmed(choices.webSite) +
                          "\n\n请填写 http:// 或 https:// 开头的网址，或者留空（使用程序自带的页面）。";
        refused.autostart = entry.enabled();
        refused.field = SettingsField::WebSite;
        return refused;
    }
    settings.setCloseEndsProgram(choices.closeExits);
    settings.setListenKeyboard(choices.listenKeyboard);
    SettingsApplyResult result;
    const auto failure = choices.autostart ? entry.enable() : entry.disable();
    if (failure) {
        // AutoBoot keeps saying what the entry really does.
        result.ok = false;
        result.message = (choices.autostart ? "设置开机自动启动失败：" : "取消开机自动启动失败：") + *failure;
        result.field = SettingsField::Autostart;
    } else {
        settings.setAutoBoot(choices.autostart);
    }
    result.autostart = entry.enabled();
    return result;
}

void CloseHintModel::confirm(Settings& settings) {
    settings.setCloseEndsProgram(exitChosen);
    if (dontAskAgain) settings.clearCloseHint();
    confirmed_ = true;
}

}  // namespace kalimo
