#include "saver/MusicRuntime.h"

#include "saver/SongCheck.h"

namespace kalimo {
namespace {

// The application's quit flag, shared without ownership: the AppContext is never destroyed, and
// a music worker stuck in the audio service may outlive its role.
std::shared_ptr<const std::atomic<int>> quitFlagOf(AppContext& ctx) {
    return std::shared_ptr<const std::atomic<int>>(std::shared_ptr<void>(), &ctx.quitFlag);
}

}  // namespace

bool startMusicWorker(MusicRuntime& m, AppContext& ctx, AudioFactory audio) {
    m.musicWorker = std::make_unique<MusicWorkerHost>(
        MusicWorkerSetup{m.control, quitFlagOf(ctx), ctx.albumMusicFile, std::move(audio)});
    return m.musicWorker->start();
}

bool startTaskWorker(MusicRuntime& m, AppContext& ctx, Process& process, AudioFactory audio) {
    TaskWorkerSetup setup;
    setup.control = m.control;
    setup.quitFlag = quitFlagOf(ctx);
    setup.playlistFile = ctx.playlistFile;
    setup.configFile = ctx.configFile;
    setup.measureLength = [audio](const std::filesystem::path& song) -> std::uint32_t {
        auto service = audio ? audio() : nullptr;
        return service ? service->measureLengthMs(song) : 0;
    };
    SongCheckRequest request{ctx.programDir, &process, kPlaylistCheck, std::chrono::milliseconds(3000)};
    setup.checkSong = [request](const std::filesystem::path& song) { return checkSongPlayable(song, request); };
    m.taskWorker = std::make_unique<CTaskThread>(std::move(setup));
    return m.taskWorker->start();
}

}  // namespace kalimo
