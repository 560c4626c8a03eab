#include "saver/CLoadThread.h"

#include "core/ConfigStore.h"
#include "core/FileIO.h"
#include "core/Settings.h"
#include "player/PictureLoading.h"
#include "saver/PlayerWindowRun.h"
#include "saver/SongCheck.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <utility>

namespace kalimo {

namespace {

// How long stage 1 waits for the album song's check answer.
constexpr int kCheckWaitMs = 3000;
constexpr int kCheckPollMs = 10;
// Frames are more than this many whole milliseconds apart: about 62 a second at best.
constexpr int kFrameGateMs = 15;
constexpr int kClipPollMs = 10;
constexpr int kMusicStartPauseMs = 200;
constexpr int kMusicStartPollMs = 5;

}  // namespace

int raiseThreadPriority() {
    // Real-time classes need privileges, and a busy real-time thread can starve the desktop; the
    // lowest nice value the limits allow is what an ordinary user may take. Linux nice values are
    // per thread when set through the thread id.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, tid);
    if (errno != 0) return 0;
    for (int nice = -20; nice < current; ++nice)
        if (::setpriority(PRIO_PROCESS, tid, nice) == 0) return nice;
    return current;
}

CLoadThread::CLoadThread(LoadThreadSetup setup) : setup_(std::move(setup)) {}

CLoadThread::~CLoadThread() { stop(); }

void CLoadThread::stop() {
    stopRequested_ = true;
    if (!thread_.joinable()) return;
    setup_.holder->settings.stage.interrupt();
    thread_.join();
}

bool CLoadThread::leaving() const { return stopRequested_.load() || setup_.context->quitFlag.load(); }

bool CLoadThread::start() {
    try {
        thread_ = std::thread([this] {
            tid_ = static_cast<int>(::syscall(SYS_gettid));
            raiseThreadPriority();
            while (turn()) {
            }
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

std::int64_t CLoadThread::now() const { return setup_.clock ? setup_.clock() : playerClockMs(); }

void CLoadThread::pause(int ms, std::uint8_t stage) const {
    if (setup_.sleep) setup_.sleep(ms);
    else if (!leaving()) setup_.holder->settings.stage.waitWhile(stage, ms);
}

void CLoadThread::sleepMs(int ms) const {
    if (setup_.sleep) setup_.sleep(ms);
    else std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool CLoadThread::turn() {
    AppContext& ctx = *setup_.context;
    // With no show, or a show that failed or plays a movie, there is nothing to do until the stage
    // moves: the turn sleeps until it does (at once) or the idle check is due, instead of waking a
    // thousand times a second. Loading, the clip wait and drawing take a turn every millisecond.
    const std::uint8_t before = setup_.holder->settings.stage.load();
    const int playing = before == kStagePlaying ? std::exchange(nextPauseMs_, 1) : 1;
    pause(before == kStageIdle || before == kStageFailed ? kIdlePollMs : playing, before);
    if (leaving()) return false;
    const std::uint8_t stage = setup_.holder->settings.stage.load();
    if (stage == kStageIdle && !ctx.saverRunning.load() && setup_.idleCheck) setup_.idleCheck();
    switch (stage) {
    case kStageLoading: loadStep(); break;
    case kStageLoaded: waitStep(); break;
    case kStagePlaying: drawStep(); break;
    case kStageEnding: releaseStep(); break;
    default: break;
    }
    return true;
}

void CLoadThread::loadStep() {
    AppContext& ctx = *setup_.context;
    PlayerHolder& holder = *setup_.holder;
    const std::int64_t began = now();
    Settings settings(ctx.configFile);
    ConfigStore check(ctx.checkFile1);
    if (settings.backgroundMusic() && settings.preferAlbumMusic() && isRegularFile(ctx.albumMusicFile))
        check.writeString(kCheckSection, kCheckKey, "2");

    {
        std::lock_guard lock(holder.mutex);
        if (holder.engine && holder.albumLoaded.load()) {
            PictureLoadOptions options;
            options.albumPath = holder.albumPath;
            options.appDir = holder.appDir;
            options.sleep = [this](int ms) { sleepMs(ms); };
            options.saverRunning = &ctx.saverRunning;
            options.particleSheet = true;
            options.helperThreads = true;
            const bool loaded = loadPictures(*holder.engine, options);
            if (loaded) holder.engine->prepareFirstScreen();
            // From "loading" only: a window that gave up waiting has moved on to "ending".
            holder.settings.stage.advance(kStageLoading, loaded ? kStageLoaded : kStageFailed);
        } else {
            // A file that failed its checks has no scene to play, whatever its pictures are.
            if (holder.engine) holder.engine->releaseSurfaces();
            holder.settings.stage.advance(kStageLoading, kStageFailed);
        }
    }

    // Only a check under way (its requester wrote "0" before starting the check process) is worth
    // waiting for; with no check file nobody will ever answer, and waiting would only hold up the
    // first frame. The wait ends early when the show is ended meanwhile, so that closing is never
    // held up.
    int answer = check.readInt(kCheckSection, kCheckKey, 0);
    const bool checkUnderWay = answer == 0 && !check.readString(kCheckSection, kCheckKey).empty();
    while (checkUnderWay && answer == 0 && now() - began < kCheckWaitMs && ctx.saverRunning.load() &&
           !leaving()) {
        sleepMs(kCheckPollMs);
        answer = check.readInt(kCheckSection, kCheckKey, 0);
    }
    removeQuietly(ctx.checkFile1);
    if (answer != 2) removeQuietly(ctx.albumMusicFile);
}

void CLoadThread::waitStep() {
    if (!setup_.context->saverRunning.load()) return;
    const ShowSession& show = *setup_.show;
    if (now() - show.clipDuration.load() - show.playbackStart.load() > 0) {
        // Only from "loaded": the window may have ended the show meanwhile, and its "ending" must
        // not be overwritten, or the engine would never be released.
        if (!setup_.holder->settings.stage.advance(kStageLoaded, kStagePlaying)) return;
        // The pause gives the music player its start before the frames compete with it; it ends
        // as soon as the song plays, and there is none when no music was asked to start.
        if (startMusic()) {
            MusicControl& music = *setup_.music;
            for (int waited = 0; waited < kMusicStartPauseMs; waited += kMusicStartPollMs) {
                if (music.pendingRequest() != MusicCommand::Start && music.playState.load() == PlayState::Playing) break;
                if (!setup_.context->saverRunning.load()) break;
                sleepMs(kMusicStartPollMs);
            }
        }
    } else {
        sleepMs(kClipPollMs);
    }
}

bool CLoadThread::startMusic() {
    AppContext& ctx = *setup_.context;
    MusicControl* music = setup_.music.get();
    if (!music) return false;
    Settings settings(ctx.configFile);
    const bool musicOn = settings.backgroundMusic();
    if (musicOn && settings.preferAlbumMusic() && isRegularFile(ctx.albumMusicFile)) {
        music->albumMusicActive = true;
        music->request(MusicCommand::Start);
        return true;
    }
    if (musicOn && music->state.load() != MusicCommand::Playing) {
        music->setCurrentSong({});
        music->request(MusicCommand::Start);
        return true;
    }
    return false;
}

void CLoadThread::drawStep() {
    PlayerHolder& holder = *setup_.holder;
    // The show is over; the window is about to go and the engine with it.
    if (!setup_.context->saverRunning.load()) return;
    std::lock_guard lock(holder.mutex);
    if (!holder.engine) return;
    const std::int64_t t = now();
    if (t - lastFrameMs_ > kFrameGateMs) {
        lastFrameMs_ = t;
        const bool paused = holder.settings.pauseFlag.load();
        holder.engine->drawFrame();
        holder.engine->warmStep(PlayerEngine::kWarmSliceBytes);
        // The figures count frames that moved the show on.
        if (!paused) {
            if (holder.framesDrawn.fetch_add(1) == 0) holder.firstFrameMs = t;
            holder.lastFrameMs = t;
        }
    }
    holder.engine->buildStep();
    // Between frames with nothing to build or warm, the turn sleeps until the next frame is due
    // instead of waking every millisecond to find nothing to do.
    if (!holder.engine->buildPending() && !holder.engine->warmPending())
        nextPauseMs_ = int(std::clamp<std::int64_t>(lastFrameMs_ + kFrameGateMs + 1 - now(), 1, kFrameGateMs + 1));
}

void CLoadThread::releaseStep() {
    PlayerHolder& holder = *setup_.holder;
    {
        std::lock_guard lock(holder.mutex);
        if (holder.engine) {
            holder.engine->releaseSurfaces();
            holder.engine.reset();
        }
    }
    // Stage 0 comes last: whoever waits for it may take the window down at once.
    holder.settings.stage.advance(kStageEnding, kStageIdle);
}

}  // namespace kalimo
