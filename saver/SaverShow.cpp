#include "saver/SaverShow.h"

#include "core/Settings.h"
#include "core/Startup.h"
#include "platform/qt/QtDisplay.h"
#include "player/AlbumLoader.h"
#include "player/ScreenEffects.h"
#include "player/Screenshot.h"
#include "player/ShowRenderer.h"
#include "saver/FlashSaverWindow.h"
#include "saver/PlayerWindow.h"
#include "saver/PlaylistFile.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <thread>

namespace kalimo {

namespace {

// A scripted show that has not drawn its first frame by then is given up.
constexpr std::int64_t kScriptedStartLimitMs = 120000;

// Waits (polling, as the threads talk) until `done` or the time is up; true when done.
template <typename Done>
bool waitFor(Done done, int timeoutMs) {
    const std::int64_t until = playerClockMs() + timeoutMs;
    while (!done()) {
        if (playerClockMs() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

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

// After every show: the music the user asked to end, and the temporary files.
void afterShow(const ShowOptions& options, const Settings& settings) {
    AppContext& ctx = *options.context;
    ctx.saverRunning = false;
    if (MusicControl* music = options.music.get()) {
        if (settings.stopMusicOnExit()) music->command = MusicCommand::Stop;
        if (music->albumMusicActive.exchange(false)) music->command = MusicCommand::Stop;
    }
    deleteTemporaryFiles(ctx);
}

}  // namespace

void loadMusicSettings(const AppContext& context, MusicControl& music) {
    Settings settings(context.configFile);
    music.setPlaylist(playableSongs(PlaylistFile(context.playlistFile).read()));
    music.randomOrder = settings.musicRandom();
    music.volume = settings.volume() * 10;
}

ShowReport runAlbumShow(const ShowOptions& options) {
    ShowReport report;
    AppContext& ctx = *options.context;
    PlayerHolder& holder = *options.holder;
    PlayerSettings& ps = holder.settings;
    const Settings settings(ctx.configFile);
    const std::int64_t launchedMs = playerClockMs();

    ps.pauseFlag = false;
    ps.screenshotRequest = false;
    // An earlier show's engine must be gone before this one's is made.
    if (ps.stage.load() != kStageIdle) {
        if (ps.stage.load() != kStageEnding) ps.stage = kStageEnding;
        waitFor([&] { return ps.stage.load() == kStageIdle; }, options.releaseWaitMs);
    }

    {
        std::lock_guard lock(holder.mutex);
        if (holder.engine) holder.engine->releaseSurfaces();
        holder.engine.reset();
        ps.outputWidth = options.outputWidth;
        ps.outputHeight = options.outputHeight;
        ps.sceneOffsetX = (options.outputWidth - 1024) / 2;
        ps.sceneOffsetY = (options.outputHeight - 768) / 2;
        ps.screenSize = screenSizeIndexFor(options.outputWidth, options.outputHeight);
        ps.hardwareEffects = settings.hardwareAcceleration();
        ps.screenEffect = settings.screenEffectIndex();
        ps.photoFrames = photoFramesFor(settings.photoTimeIndex());
        const std::filesystem::path shots = screenshotFolder(ctx.programDir);
        ps.saveScreenshot = [shots](Surface& frame, Surface& scratch) { saveScreenshot(&frame, &scratch, shots); };

        EngineOptions engineOptions;
        engineOptions.seed = static_cast<std::uint32_t>(launchedMs);
        holder.engine = std::make_unique<PlayerEngine>(*holder.model, ps, engineOptions);
        holder.albumPath = options.file;
        holder.appDir = ctx.programDir;
        holder.framesDrawn = 0;
        holder.firstFrameMs = 0;
        holder.lastFrameMs = 0;

        AlbumLoadSettings load;
        load.albumPath = options.file;
        load.appDir = ctx.programDir;
        load.musicOn = settings.backgroundMusic();
        load.albumMusicOn = settings.preferAlbumMusic();
        load.photoRandom = settings.photoRandom();
        load.photoFrames = ps.photoFrames;
        load.outputWidth = options.outputWidth;
        load.outputHeight = options.outputHeight;
        const bool loaded = loadAlbum(*holder.engine, load, nullptr, &report.error);
        if (loaded) holder.engine->prepareScenes();
        holder.albumLoaded = loaded;
    }

    ctx.saverRunning = true;
    std::atomic<std::uint64_t> painted{0};
    {
        CursorHider cursor(options.hideCursor);
        PlayerWindowOptions windowOptions;
        windowOptions.context = &ctx;
        windowOptions.holder = &holder;
        windowOptions.outputWidth = options.outputWidth;
        windowOptions.outputHeight = options.outputHeight;
        windowOptions.makeControl = options.makeControl;
        windowOptions.syntheticClick = options.syntheticClick;
        windowOptions.testFunctions = settings.testFunctions();
        windowOptions.clock = options.windowClock;
        windowOptions.initDisplay = [&holder, &painted](QWidget* window) {
            std::lock_guard lock(holder.mutex);
            if (!holder.engine) return -1;
            const int status = holder.engine->initDisplay([window, &painted](int w, int h) -> std::unique_ptr<Display> {
                auto display = std::make_unique<QtDisplay>(window);
                display->setFramePaintedListener([&painted] { ++painted; });
                if (display->createWindowed(w, h) < 0) return nullptr;
                return display;
            });
            // 1 is a display that could not be made at all: a failure as much as a negative status.
            if (status != 0) return status < 0 ? status : -1;
            loadParticleSheet(*holder.engine);
            return 0;
        };
        windowOptions.releaseSurfaces = [&holder] {
            std::lock_guard lock(holder.mutex);
            if (holder.engine) holder.engine->releaseSurfaces();
        };

        PlayerWindow window(windowOptions);
        report.shown = true;
        QTimer script;
        if (options.endAfterFrames > 0 || options.endAfterMs > 0) {
            script.callOnTimeout(&window, [&] {
                const std::uint64_t frames = holder.framesDrawn.load();
                const std::int64_t first = holder.firstFrameMs.load();
                const std::int64_t now = playerClockMs();
                // A show that cannot play ends too, once its message had a moment on screen.
                const bool stuck = (ps.stage.load() == kStageFailed && now - launchedMs > 1000) ||
                                   (frames == 0 && now - launchedMs > kScriptedStartLimitMs);
                if (stuck || (options.endAfterFrames > 0 && frames >= options.endAfterFrames) ||
                    (options.endAfterMs > 0 && frames > 0 && now - first >= options.endAfterMs))
                    window.run().end();
            });
            script.start(10);
        }
        if (options.onWindow) options.onWindow(window);
        window.exec();
        script.stop();
        if (options.onClosed) options.onClosed();

        // The window has closed. Loading stops when the show is no longer running; then the render
        // thread takes the engine down, and only then may the window the display paints in go.
        report.lastStage = ps.stage.load();
        ctx.saverRunning = false;
        waitFor([&] { return ps.stage.load() != kStageLoading; }, options.releaseWaitMs);
        ps.stage = kStageEnding;
        report.released = waitFor([&] { return ps.stage.load() == kStageIdle; }, options.releaseWaitMs);
        if (!report.released) {
            // The render thread did not answer in time: the engine, and the display it keeps on this
            // window, go here, before the window does.
            std::lock_guard lock(holder.mutex);
            if (holder.engine) holder.engine->releaseSurfaces();
            holder.engine.reset();
        }
        // Repaints the window still had queued.
        QCoreApplication::processEvents();
    }

    report.framesDrawn = holder.framesDrawn.load();
    report.framesPainted = painted.load();
    if (report.framesDrawn > 0) {
        report.launchToFirstFrameMs = holder.firstFrameMs.load() - launchedMs;
        report.playedMs = holder.lastFrameMs.load() - holder.firstFrameMs.load();
    }
    ps.pauseFlag = false;
    ps.screenshotRequest = false;
    afterShow(options, settings);
    return report;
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
        if (!settings.backgroundMusic()) music->command = MusicCommand::Stop;
        else if (music->command.load() != MusicCommand::Playing) music->command = MusicCommand::Start;
    }
    ctx.saverRunning = true;
    {
        CursorHider cursor(options.hideCursor);
        FlashSaverOptions flash;
        flash.programDir = ctx.programDir;
        flash.movieFile = options.file;
        flash.playScale = settings.flashFullScreen() ? 1 : 0;
        // The album player and the Flash screensaver go through the same clips.
        ClipHistory history;
        history.index = ctx.clipIndex;
        history.shown = ctx.clipShown;
        flash.clipHistory = &history;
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
        if (options.onClosed) options.onClosed();
        if (!report.shown) report.error = "no Flash player";
        ctx.clipIndex = history.index;
        ctx.clipShown = history.shown;
    }
    afterShow(options, settings);
    return report;
}

}  // namespace kalimo
