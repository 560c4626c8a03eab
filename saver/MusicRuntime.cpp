#include "saver/MusicRuntime.h"

#include "saver/SongCheck.h"

namespace kalimo {
namespace {

// The application's quit flag, shared without ownership: the AppContext outlives every worker.
std::shared_ptr<const std::atomic<int>> quitFlagOf(AppContext& ctx) {
    return std::shared_ptr<const std::atomic<int>>(std::shared_ptr<void>(), &ctx.quitFlag);
}

}  // namespace

MusicRuntime& musicRuntime() {
    static auto* runtime = new MusicRuntime();  // never destroyed: workers may poll it at exit
    return *runtime;
}

bool startMusicWorker(AppContext& ctx, AudioFactory audio) {
    MusicRuntime& m = musicRuntime();
    m.musicWorker = std::make_unique<MusicWorkerHost>(
        MusicWorkerSetup{m.control, quitFlagOf(ctx), ctx.albumMusicFile, std::move(audio)});
    return m.musicWorker->start();
}

bool startTaskWorker(AppContext& ctx, Process& process, AudioFactory audio) {
    MusicRuntime& m = musicRuntime();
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
