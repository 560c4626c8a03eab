#include "ui/DownloadSession.h"

#include "core/Clock.h"
#include "download/DownloadWorker.h"

#include <QApplication>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace kalimo::ui {

namespace {

struct Runtime {
    std::array<DownloadSlot, kDownloadSlots> workerSlots;
    std::atomic<int> running{0};
};

}  // namespace

int runDownloadSession(AppContext& ctx, const DownloadSessionSetup& setup, bool showAtOnce) {
    // The session owns its workers and joins them as it ends. Only a worker still stuck in a
    // silent connection after the wait below is let go, and the block it polls with it: that
    // block is then never freed, since the worker may still read it while the process ends.
    auto* runtime = new Runtime;
    std::vector<std::thread> workers;
    for (int i = 0; i < kDownloadSlots; ++i) {
        ++runtime->running;
        auto make = setup.makeTransfer;
        workers.emplace_back([&ctx, runtime, i, make] {
            std::unique_ptr<Transfer> transfer = make();
            runWorker(runtime->workerSlots[static_cast<std::size_t>(i)], *transfer, ctx.quitFlag);
            --runtime->running;
        });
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
    const bool allLeft = runtime->running == 0;
    for (std::thread& worker : workers) {
        if (allLeft) worker.join();
        else worker.detach();
    }
    if (allLeft) delete runtime;
    return status;
}

}  // namespace kalimo::ui
