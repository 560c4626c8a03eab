#include "ui/SaverShow.h"

#include "player/Display.h"
#include "saver/ClipStore.h"
#include "ui/FlashSaverWindow.h"
#include "ui/PlayerWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

namespace kalimo {

namespace {

class CursorHider {
public:
    explicit CursorHider(bool hide) : hidden_(hide && qApp) {
        if (hidden_) QApplication::setOverrideCursor(Qt::BlankCursor);
    }
    ~CursorHider() {
        if (hidden_) QApplication::restoreOverrideCursor();
    }

private:
    bool hidden_;
};

}  // namespace

ShowReport runAlbumShow(const ShowOptions& options) {
    AppContext& ctx = *options.context;
    PlayerHolder& holder = *options.holder;
    AlbumShowSession session({&ctx, &holder, options.music, options.file, options.outputWidth, options.outputHeight,
                              options.releaseWaitMs});
    session.prepare();

    std::atomic<std::uint64_t> painted{0};
    {
        CursorHider cursor(options.hideCursor);
        PlayerWindowOptions windowOptions;
        windowOptions.context = &ctx;
        windowOptions.holder = &holder;
        windowOptions.show = options.showSession;
        windowOptions.outputWidth = options.outputWidth;
        windowOptions.outputHeight = options.outputHeight;
        windowOptions.makeControl = options.makeControl;
        windowOptions.syntheticClick = options.syntheticClick;
        windowOptions.testFunctions = session.settings().testFunctions();
        windowOptions.allScreens = options.allScreens.value_or(session.settings().showOnAllScreens());
        windowOptions.clock = options.windowClock;
        windowOptions.initDisplay = [&session, &painted, &options](QWidget* window) {
            if (!options.makeDisplay) return -1;
            return session.initDisplay([&](int w, int h) -> std::unique_ptr<Display> {
                auto display = options.makeDisplay(window, [&painted] { ++painted; });
                if (!display || display->createWindowed(w, h) < 0) return nullptr;
                return display;
            });
        };
        windowOptions.releaseSurfaces = [&session] { session.releaseSurfaces(); };

        PlayerWindow window(windowOptions);
        session.report().shown = true;
        QTimer script;
        if (options.endAfterFrames > 0 || options.endAfterMs > 0) {
            script.callOnTimeout(&window, [&] {
                if (session.scriptedEndDue(options.endAfterFrames, options.endAfterMs)) window.run().end();
            });
            script.start(10);
        }
        if (options.onWindow) options.onWindow(window);
        window.exec();
        script.stop();

        // The window has closed; the engine and the display it keeps on this window go first.
        session.windowClosed();
        // Repaints the window still had queued.
        QCoreApplication::processEvents();
    }
    return session.finish(painted.load());
}

ShowReport runFlashShow(const ShowOptions& options) {
    ShowReport report;
    AppContext& ctx = *options.context;
    const Settings settings(ctx.configFile);
    if (!options.makeControl) {
        report.error = "no Flash player";
        return report;
    }
    if (MusicControl* music = options.music.get()) {
        if (!settings.backgroundMusic()) music->request(MusicCommand::Stop);
        else if (music->state.load() != MusicCommand::Playing) music->request(MusicCommand::Start);
    }
    ctx.saverRunning = true;
    {
        CursorHider cursor(options.hideCursor);
        FlashSaverOptions flash;
        flash.programDir = ctx.programDir;
        flash.movieFile = options.file;
        flash.playScale = settings.flashFullScreen() ? 1 : 0;
        // The album player and the Flash screensaver go through the same clips.
        flash.clipHistory = &options.showSession->clipHistory;
        flash.makeControl = options.makeControl;
        flash.syntheticClick = options.syntheticClick;
        QTimer script;
        if (options.endAfterMs > 0) {
            QElapsedTimer opened;
            opened.start();
            script.callOnTimeout([opened, &options] {
                if (opened.elapsed() < options.endAfterMs) return;
                if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
            });
            script.start(10);
        }
        report.shown = runFlashSaver(flash);
        if (!report.shown) report.error = "no Flash player";
    }
    afterShow(ctx, options.music.get(), settings);
    return report;
}

ShowReport runPreviewShow(ShowOptions options, bool flash, const std::function<void(bool)>& holdPage) {
    AppContext& ctx = *options.context;
    ctx.saverRunning = true;
    if (holdPage) holdPage(true);
    ShowReport report = flash ? runFlashShow(options) : runAlbumShow(options);
    ctx.saverRunning = false;
    if (holdPage) holdPage(false);
    return report;
}

}  // namespace kalimo
