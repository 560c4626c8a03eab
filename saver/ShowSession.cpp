#include "saver/ShowSession.h"

#include "core/Startup.h"
#include "player/AlbumLoader.h"
#include "player/Screenshot.h"
#include "player/ShowRenderer.h"
#include "saver/PlayerWindowRun.h"
#include "saver/PlaylistFile.h"

namespace kalimo {

namespace {

// A scripted show that has not drawn its first frame by then is given up.
constexpr std::int64_t kScriptedStartLimitMs = 120000;

}  // namespace

void loadMusicSettings(const AppContext& context, MusicControl& music) {
    Settings settings(context.configFile);
    music.setPlaylist(playableSongs(PlaylistFile(context.playlistFile).read()));
    music.randomOrder = settings.musicRandom();
    music.volume = settings.volume() * 10;
}

void afterShow(AppContext& ctx, MusicControl* music, const Settings& settings) {
    ctx.saverRunning = false;
    if (music) {
        if (settings.stopMusicOnExit()) music->request(MusicCommand::Stop);
        if (music->albumMusicActive.exchange(false)) music->request(MusicCommand::Stop);
    }
    deleteTemporaryFiles(ctx);
}

AlbumShowSession::AlbumShowSession(Setup setup)
    : setup_(std::move(setup)), settings_(setup_.context->configFile), launchedMs_(playerClockMs()) {}

void AlbumShowSession::prepare() {
    AppContext& ctx = *setup_.context;
    PlayerHolder& holder = *setup_.holder;
    PlayerSettings& ps = holder.settings;
    const Settings& settings = settings_;

    ps.pauseFlag = false;
    ps.screenshotRequest = false;
    // An earlier show's engine must be gone before this one's is made.
    if (ps.stage.load() != kStageIdle) {
        ps.stage.end();
        ps.stage.waitFor(kStageIdle, setup_.releaseWaitMs);
    }

    {
        std::lock_guard lock(holder.mutex);
        if (holder.engine) holder.engine->releaseSurfaces();
        holder.engine.reset();
        ps.outputWidth = setup_.outputWidth;
        ps.outputHeight = setup_.outputHeight;
        ps.sceneOffsetX = (setup_.outputWidth - 1024) / 2;
        ps.sceneOffsetY = (setup_.outputHeight - 768) / 2;
        ps.screenSize = screenSizeIndexFor(setup_.outputWidth, setup_.outputHeight);
        ps.hardwareEffects = settings.hardwareAcceleration();
        ps.screenEffect = settings.screenEffectIndex();
        ps.photoFrames = photoFramesFor(settings.photoTimeIndex());
        const std::filesystem::path shots = screenshotFolder(ctx.programDir);
        ps.saveScreenshot = [shots](Surface& frame, Surface& scratch) { saveScreenshot(&frame, &scratch, shots); };

        EngineOptions engineOptions;
        engineOptions.seed = static_cast<std::uint32_t>(launchedMs_);
        holder.engine = std::make_unique<PlayerEngine>(*holder.model, ps, engineOptions);
        holder.albumPath = setup_.file;
        holder.appDir = ctx.programDir;
        holder.framesDrawn = 0;
        holder.firstFrameMs = 0;
        holder.lastFrameMs = 0;

        AlbumLoadSettings load;
        load.albumPath = setup_.file;
        load.appDir = ctx.programDir;
        load.musicOn = settings.backgroundMusic();
        load.albumMusicOn = settings.preferAlbumMusic();
        load.photoRandom = settings.photoRandom();
        load.photoFrames = ps.photoFrames;
        load.outputWidth = setup_.outputWidth;
        load.outputHeight = setup_.outputHeight;
        const bool loaded = loadAlbum(*holder.engine, load, nullptr, &report_.error);
        if (loaded) holder.engine->prepareScenes();
        holder.albumLoaded = loaded;
    }
    ctx.saverRunning = true;
}

int AlbumShowSession::initDisplay(const DisplayFactory& makeDisplay) {
    PlayerHolder& holder = *setup_.holder;
    std::lock_guard lock(holder.mutex);
    if (!holder.engine || !makeDisplay) return -1;
    const int status = holder.engine->initDisplay(makeDisplay);
    // 1 is a display that could not be made at all: a failure as much as a negative status.
    // The particle sheet is painted by the render thread while it loads the pictures.
    if (status != 0) return status < 0 ? status : -1;
    return 0;
}

void AlbumShowSession::releaseSurfaces() {
    PlayerHolder& holder = *setup_.holder;
    std::lock_guard lock(holder.mutex);
    if (holder.engine) holder.engine->releaseSurfaces();
}

bool AlbumShowSession::scriptedEndDue(std::uint64_t endAfterFrames, std::int64_t endAfterMs) const {
    const PlayerHolder& holder = *setup_.holder;
    const std::uint64_t frames = holder.framesDrawn.load();
    const std::int64_t first = holder.firstFrameMs.load();
    const std::int64_t now = playerClockMs();
    // A show that cannot play ends too, once its message had a moment on screen.
    const bool stuck = (holder.settings.stage.load() == kStageFailed && now - launchedMs_ > 1000) ||
                       (frames == 0 && now - launchedMs_ > kScriptedStartLimitMs);
    return stuck || (endAfterFrames > 0 && frames >= endAfterFrames) ||
           (endAfterMs > 0 && frames > 0 && now - first >= endAfterMs);
}

void AlbumShowSession::windowClosed() {
    PlayerHolder& holder = *setup_.holder;
    PlayerSettings& ps = holder.settings;
    report_.lastStage = ps.stage.load();
    setup_.context->saverRunning = false;
    // Loading stops at its next picture now that the show is over; the render thread then moves
    // the stage on, and ending follows whatever it moved it to (idle too: the engine exists from
    // prepare on, and only the render thread may take it down while it can still be drawing).
    ps.stage.waitWhile(kStageLoading, setup_.releaseWaitMs);
    ps.stage.end();
    report_.released = ps.stage.waitFor(kStageIdle, setup_.releaseWaitMs);
    if (!report_.released) {
        // The render thread did not answer in time: the engine, and the display it keeps on the
        // window, go here, before the window does.
        std::lock_guard lock(holder.mutex);
        if (holder.engine) holder.engine->releaseSurfaces();
        holder.engine.reset();
    }
}

ShowReport AlbumShowSession::finish(std::uint64_t framesPainted) {
    PlayerHolder& holder = *setup_.holder;
    report_.framesDrawn = holder.framesDrawn.load();
    report_.framesPainted = framesPainted;
    if (report_.framesDrawn > 0) {
        report_.launchToFirstFrameMs = holder.firstFrameMs.load() - launchedMs_;
        report_.playedMs = holder.lastFrameMs.load() - holder.firstFrameMs.load();
    }
    holder.settings.pauseFlag = false;
    holder.settings.screenshotRequest = false;
    afterShow(*setup_.context, setup_.music.get(), settings_);
    return report_;
}

}  // namespace kalimo
