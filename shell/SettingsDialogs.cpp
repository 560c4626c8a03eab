#include "shell/SettingsDialogs.h"

#include <optional>

namespace kalimo {

namespace {

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

// The site as it will be stored (empty: delete the key); nothing for an address the program
// cannot use.
std::optional<std::string> siteToStore(const SiteSetting& rule, const std::string& typed) {
    const std::string text = trimmed(typed);
    const std::string site = rule.normalise ? rule.normalise(text) : text;
    if (!text.empty() && site.empty()) return std::nullopt;
    return site;
}

SettingsApplyResult refusedLock(const std::string& problem) {
    SettingsApplyResult refused;
    refused.ok = false;
    refused.message = problem;
    refused.field = SettingsField::LockCommand;
    return refused;
}

ConfigWrite storeOrDelete(Settings& settings, const std::string& key, const std::string& value) {
    return value.empty() ? settings.store().deleteKey(kConfigSection, key)
                         : settings.store().writeString(kConfigSection, key, value);
}

}  // namespace

SettingsChoices openSettings(Settings& settings, const AutostartEntry& entry, const SiteSetting* site,
                             const LockCommandSetting* lock) {
    SettingsChoices c;
    c.autostart = entry.enabled();
    c.closeExits = settings.closeEndsProgram();
    c.listenKeyboard = settings.listenKeyboard();
    if (site) c.webSite = settings.store().readString(kConfigSection, site->key);
    if (lock) c.lockCommand = settings.store().readString(kConfigSection, lock->key, {}, lock->capacity);
    return c;
}

SettingsApplyResult applyLockCommand(Settings& settings, const LockCommandSetting& rule, const std::string& typed) {
    const std::string command = trimmed(typed);
    if (const std::string problem = rule.problem ? rule.problem(command) : std::string(); !problem.empty())
        return refusedLock(problem);
    if (const ConfigWrite written = storeOrDelete(settings, rule.key, command); !written)
        return refusedLock("保存锁屏命令失败：" + written.message);
    return {};
}

SettingsApplyResult applySettings(Settings& settings, const AutostartEntry& entry, const SettingsChoices& choices,
                                  const SiteSetting* siteSetting, const LockCommandSetting* lock) {
    // Everything typed is checked before anything is written.
    std::optional<std::string> site;
    if (siteSetting) {
        site = siteToStore(*siteSetting, choices.webSite);
        if (!site) {
            SettingsApplyResult refused;
            refused.ok = false;
            refused.message = "内容网站的地址无效：" + trimmed(choices.webSite) +
                              "\n\n请填写 http:// 或 https:// 开头的网址，或者留空（使用程序自带的页面）。";
            refused.autostart = entry.enabled();
            refused.field = SettingsField::WebSite;
            return refused;
        }
    }
    if (lock && lock->problem) {
        if (const std::string problem = lock->problem(trimmed(choices.lockCommand)); !problem.empty()) {
            SettingsApplyResult refused = refusedLock(problem);
            refused.autostart = entry.enabled();
            return refused;
        }
    }
    if (siteSetting) storeOrDelete(settings, siteSetting->key, *site);
    if (lock) {
        if (SettingsApplyResult r = applyLockCommand(settings, *lock, choices.lockCommand); !r.ok) {
            r.autostart = entry.enabled();
            return r;
        }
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
