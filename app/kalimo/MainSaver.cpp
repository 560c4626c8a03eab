#include "MainSaver.h"

#include "platform/ExecutablePath.h"
#include "platform/session/DesktopIdleSource.h"
#include "saver/PlayerHolder.h"

#include <QProcess>
#include <QTimer>

namespace kalimo {

namespace {

// Until the program's own process service is handed in: detached starts with argument lists.
class DetachedProcess final : public Process {
public:
    std::optional<long> startSelf(const std::string& roleArgument) override {
        return startProgram(platform::executablePath().string(), {roleArgument});
    }
    std::optional<long> startProgram(const std::string& program, const std::vector<std::string>& args) override {
        QStringList list;
        for (const auto& a : args) list << QString::fromStdString(a);
        qint64 pid = 0;
        if (!QProcess::startDetached(QString::fromStdString(program), list, QString(), &pid)) return std::nullopt;
        return long(pid);
    }
    bool openUrl(const std::string&) override { return false; }
};

}  // namespace

MainSaver::MainSaver(AppContext& ctx, MainSaverHooks hooks) {
    session_ = std::make_unique<platform::DesktopIdleSource>();
    Process* process = hooks.process;
    if (!process) {
        ownProcess_ = std::make_unique<DetachedProcess>();
        process = ownProcess_.get();
    }
    SaverRuntimeOptions o;
    o.context = &ctx;
    o.holder = &playerHolder();
    o.music = hooks.music;
    o.session = session_.get();
    o.process = process;
    o.makeControl = hooks.makeControl;
    o.flashState = hooks.flashState;
    platform::DesktopIdleSource* session = session_.get();
    o.syntheticClick = [session] { session->x11().click(); };
    o.saveSettings = hooks.saveSettings;
    o.fileList = hooks.fileList;
    o.idleNotice = hooks.idleNotice;
    o.showStateChanged = hooks.showStateChanged;
    runtime_ = std::make_unique<SaverRuntime>(o);
    if (auto* service = session_->service()) {
        SaverRuntime* runtime = runtime_.get();
        service->isActive = [runtime] { return runtime->showRunning(); };
        service->lockRequested = [runtime] { QTimer::singleShot(0, runtime, [runtime] { runtime->lockWorkstationNow(); }); };
    }
}

MainSaver::~MainSaver() = default;

void MainSaver::start() { runtime_->start(); }

}  // namespace kalimo
