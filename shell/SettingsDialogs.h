#pragma once
// The rules of the small windows opened from the main window: the settings window "设置" and the
// close hint "关闭提示".

#include "core/Settings.h"
#include "shell/Autostart.h"

#include <functional>
#include <string>
#include <string_view>

namespace kalimo {

// Settings window: what its controls show when it opens, and what "应 用" does.
struct SettingsChoices {
    bool autostart = false;
    bool closeExits = false;      // "退出程序" (else "隐藏到任务栏通知区域，不退出程序")
    bool listenKeyboard = false;  // a hidden box, kept as it was
    std::string webSite;          // "内容网站": the content site's address as typed; empty for none
    std::string lockCommand;      // "锁屏命令": LOCK_COMMAND as typed; empty to let the program find one
};

enum class SettingsField { None, Autostart, WebSite, LockCommand };

struct SettingsApplyResult {
    bool ok = true;
    SettingsField field = SettingsField::None;  // the control to give the focus when not ok
    std::string message;  // shown to the user when not ok (caption "提示")
    bool autostart = false;  // what the autostart box should show now
};

// The autostart box shows whether the entry really exists and starts this program.
// The content site field shows CONFIG WEB_SITE; "应 用" writes it (an empty field deletes it:
// the offline pages serve). An address the program cannot use is refused with a message and
// nothing is written.
// The content site's key and how an address is read (the launcher's rules), when the window has
// the field.
struct SiteSetting {
    std::string key;
    std::function<std::string(std::string_view)> normalise;
};
// The lock command's key and the check that says why a command cannot be started (empty when it
// can), when the window has the "锁屏" group.
struct LockCommandSetting {
    std::string key;
    std::size_t capacity = 0;  // how much of the value is read back
    std::function<std::string(const std::string& command)> problem;
};
SettingsChoices openSettings(Settings& settings, const AutostartEntry& entry, const SiteSetting* site = nullptr,
                             const LockCommandSetting* lock = nullptr);
// Writes AppCloseAction and ListenKeyBoard, creates or removes the autostart entry, and writes
// AutoBoot only when the entry did what the box asked. A site address or a lock command the
// program cannot use is refused with a message before anything is written.
SettingsApplyResult applySettings(Settings& settings, const AutostartEntry& entry, const SettingsChoices& choices,
                                  const SiteSetting* site = nullptr, const LockCommandSetting* lock = nullptr);
// The lock command alone (`kalimo-tool lock set`): written, deleted when empty, or refused with
// the check's message and nothing written.
SettingsApplyResult applyLockCommand(Settings& settings, const LockCommandSetting& rule, const std::string& typed);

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
