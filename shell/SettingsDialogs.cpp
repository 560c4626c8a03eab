#include "shell/SettingsDialogs.h"

namespace kalimo {

SettingsChoices openSettings(Settings& settings, const AutostartEntry& entry) {
    SettingsChoices c;
    c.autostart = entry.enabled();
    c.closeExits = settings.closeEndsProgram();
    c.listenKeyboard = settings.listenKeyboard();
    return c;
}

SettingsApplyResult applySettings(Settings& settings, const AutostartEntry& entry, const SettingsChoices& choices) {
    settings.setCloseEndsProgram(choices.closeExits);
    settings.setListenKeyboard(choices.listenKeyboard);
    SettingsApplyResult result;
    const auto failure = choices.autostart ? entry.enable() : entry.disable();
    if (failure) {
        // AutoBoot keeps saying what the entry really does.
        result.ok = false;
        result.message = (choices.autostart ? "设置开机自动启动失败：" : "取消开机自动启动失败：") + *failure;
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
