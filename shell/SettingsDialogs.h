#pragma once
// The rules of the small windows opened from the main window: the settings window "设置" and the
// close hint "关闭提示".

#include "core/Settings.h"
#include "shell/Autostart.h"

#include <string>

namespace kalimo {

// Settings window: what its controls show when it opens, and what "应 用" does.
struct SettingsChoices {
    bool autostart = false;
    bool closeExits = false;      // "退出程序" (else "隐藏到任务栏通知区域，不退出程序")
    bool listenKeyboard = false;  // a hidden box, kept as it was
};

struct SettingsApplyResult {
    bool ok = true;
    std::string message;  // shown to the user when not ok (caption "提示")
    bool autostart = false;  // what the autostart box should show now
};

// The autostart box shows whether the entry really exists and starts this program.
SettingsChoices openSettings(Settings& settings, const AutostartEntry& entry);
// Writes AppCloseAction and ListenKeyBoard, creates or removes the autostart entry, and writes
// AutoBoot only when the entry did what the box asked.
SettingsApplyResult applySettings(Settings& settings, const AutostartEntry& entry, const SettingsChoices& choices);

inline constexpr char kCloseHideText[] = "隐藏到任务栏通知区域，不退出程序";
inline constexpr char kCloseExitText[] = "退出程序";

// Close hint window: "退出程序" or hiding, and "不再询问" (ticked at opening).
class CloseHintModel {
public:
    bool exitChosen = false;
    bool dontAskAgain = true;
    // "确 认": writes AppCloseAction and, when asked, deletes AppCloseHint.
    void confirm(Settings& settings);
    // The window's own close request is refused until "确 认" was pressed.
    bool mayClose() const { return confirmed_; }

private:
    bool confirmed_ = false;
};

}  // namespace kalimo
