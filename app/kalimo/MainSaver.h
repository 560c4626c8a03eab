#pragma once
// The main role's idle watch and screensaver launch, created by the main window once it is open:
// the session adapters (X11, D-Bus), our screensaver service when nobody else offers one, and the
// runtime that ticks every second. The window connects its tray entries and the control socket to
// the hooks below.

#include "core/AppContext.h"
#include "core/Process.h"
#include "saver/MusicControl.h"
#include "saver/ShowWorkers.h"
#include "ui/SaverRuntime.h"

#include <functional>
#include <memory>
#include <string>

namespace kalimo {

namespace platform {
class DesktopIdleSource;
}

struct MainSaverHooks {
    Process* process = nullptr;             // null: one of its own
    FlashControlFactory makeControl;        // the Flash player, when there is one
    WindowDisplayFactory makeDisplay;       // the show window's display
    std::function<FlashState()> flashState; // the probe's answer
    std::function<void()> saveSettings;     // the screensaver page's save-and-validate
    std::function<SaverFileList(int saverType)> fileList;
    std::function<void(const std::string&)> idleNotice;
    std::function<void(bool running)> showStateChanged;  // tray: disable "预览屏保" and "锁机"
};

class MainSaver {
public:
    // The shows play on the role's holder, show session and music block in `workers`.
    MainSaver(AppContext& ctx, ShowWorkers& workers, MainSaverHooks hooks);
    ~MainSaver();
    // Starts the watch; the main window's idle-watch timer then calls tick() every second.
    void start();
    void tick() { runtime_->tick(); }
    SaverRuntimeState stateValues() { return runtime_->state(); }
    // Tray "预览屏保", message 38365 of the page, `kalimo-tool saver launch|preview`.
    void launch() { runtime_->requestLaunch(); }
    // Tray "锁机".
    bool lock() { return runtime_->lockWorkstationNow(); }
    // `kalimo-tool saver state`.
    std::string state() { return runtime_->stateText(); }
    bool showRunning() const { return runtime_->showRunning(); }
    // Exit during a show: the show ends first, as a key press would end it.
    void endShow() { runtime_->endShow(); }

private:
    std::unique_ptr<platform::DesktopIdleSource> session_;
    std::unique_ptr<Process> ownProcess_;
    std::unique_ptr<SaverRuntime> runtime_;
};

}  // namespace kalimo
