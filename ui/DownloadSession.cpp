#include "ui/DownloadSession.h"

#include "core/Clock.h"
#include "download/DownloadWorker.h"

#include <QApplication>

#include <atomic>
#include <chrono>
#include <thread>

namespace kalimo::ui {

namespace {

struct Runtime {
    std::array<DownloadSlot, kDownloadSlots> workerSlots;
    std::atomic<int> running{0};
};

}  // namespace

int runDownloadSession(AppContext& ctx, const DownloadSessionSetup& setup, bool showAtOnce) {
    // Freed only once every worker has left it: a worker stuck in a silent connection may still
    // poll it while the process ends.
    auto* runtime = new Runtime;
    for (int i = 0; i < kDownloadSlots; ++i) {
        ++runtime->running;
        auto& record = ctx.threads[static_cast<std::size_t>(i)];
        auto make = setup.makeTransfer;
        record.thread = std::thread([&ctx, runtime, i, make] {
            std::unique_ptr<Transfer> transfer = make();
            runWorker(runtime->workerSlots[static_cast<std::size_t>(i)], *transfer, ctx.quitFlag);
            --runtime->running;
        });
        record.id = record.thread.get_id();
        record.thread.detach();
    }

    ConfigStore config(ctx.configFile);
    DownloadManager manager(ctx, config, runtime->workerSlots, steadyClock());
    DownloadWindow window(ctx, manager, setup.openPath);
    // The workers remove their temporaries once they see the flag; a silent connection takes up to
    // a second to notice.
    auto stopWorkers = [&] {
        ctx.quitFlag = 1;
        for (auto& slot : runtime->workerSlots) wakeWorker(slot);
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        while (runtime->running > 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    QObject::connect(&window, &DownloadWindow::quitRequested, qApp, [&] {
        stopWorkers();
        qApp->quit();
    });
    window.tickNow();  // a queue written before the start is taken at once
    if (showAtOnce) window.showNormal();
    int status = qApp->exec();
    stopWorkers();
    if (runtime->running == 0) delete runtime;
    return status;
}

}  // namespace kalimo::ui
