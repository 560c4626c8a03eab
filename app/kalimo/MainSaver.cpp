#include "MainSaver.h"

#include "platform/SystemProcess.h"
#include "platform/LockGuard.h"
#include "platform/qt/QtDisplay.h"
#include "platform/session/DesktopIdleSource.h"

#include <QTimer>

namespace kalimo {

MainSaver::MainSaver(AppContext& ctx, ShowWorkers& workers, MainSaverHooks hooks) {
    session_ = std::make_unique<platform::DesktopIdleSource>();
    Process* process = hooks.process;
    if (!process) {
        ownProcess_ = std::make_unique<platform::SystemProcess>();
        process = ownProcess_.get();
    }
    SaverRuntimeOptions o;
    o.context = &ctx;
    o.holder = &workers.holder;
    o.showSession = &workers.show;
    o.music = workers.music.control;
    o.session = session_.get();
    o.process = process;
    o.makeControl = hooks.makeControl;
    o.makeDisplay = hooks.makeDisplay ? hooks.makeDisplay : WindowDisplayFactory(&makeWindowDisplay);
    o.armLockGuard = &platform::armLockGuard;
    o.flashState = hooks.flashState;
    platform::DesktopIdleSource* session = session_.get();
    o.syntheticClick = [session] { session->x11().click(); };
    o.saveSettings = hooks.saveSettings;
    o.fileList = hooks.fileList;
    o.idleNotice = hooks.idleNotice;
    o.showStateChanged = hooks.showStateChanged;
    o.tickedByHost = true;
    runtime_ = std::make_unique<SaverRuntime>(o);
    if (auto* service = session_->service()) {
        SaverRuntime* runtime = runtime_.get();
        service->isActive = [runtime] { return runtime->showRunning(); };
        service->sessionIdleSeconds = [runtime] { return unsigned(runtime->sessionIdleMs() / 1000); };
        service->lockRequested = [runtime] { QTimer::singleShot(0, runtime, [runtime] { runtime->lockWorkstationNow(); }); };
    }
}

MainSaver::~MainSaver() = default;

void MainSaver::start() { runtime_->start(); }

}  // namespace kalimo
