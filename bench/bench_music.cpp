// Music player costs: CPU of the worker while a song plays (target: under 2 % of one core), the time
// from a command to sound (bounded by the worker's 50 ms loop), and one check pass over a
// 1000-song playlist (one song checked per pass; the rest must not hold it up).
//
// Audio goes to SDL's dummy driver unless SDL_AUDIODRIVER says otherwise; songs are made with sox
// and lame (scripts/deps.txt).

#include "platform/audio/SdlMpg123Audio.h"
#include "saver/CMusicThread.h"
#include "saver/CTaskThread.h"
#include "saver/PlaylistFile.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <thread>

extern char** environ;

namespace {
using namespace kalimo;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct BenchDir {
    fs::path path;
    BenchDir() {
        std::string templ = (fs::temp_directory_path() / "kalimo-bench-music-XXXXXX").string();
        path = ::mkdtemp(templ.data());
    }
    ~BenchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

fs::path makeSong(const fs::path& dir, double seconds) {
    auto wav = dir / "tone.wav", mp3 = dir / "tone.mp3";
    if (!run({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav.string(), "synth", std::to_string(seconds),
              "sine", "440"}) ||
        !run({"lame", "--quiet", wav.string(), mp3.string()}))
        return {};
    return mp3;
}

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

struct PlayingWorker {
    std::shared_ptr<MusicControl> control = std::make_shared<MusicControl>();
    std::shared_ptr<std::atomic<int>> quit = std::make_shared<std::atomic<int>>(0);
    std::unique_ptr<CMusicThread> worker;

    explicit PlayingWorker(const fs::path& song) {
        control->setPlaylist({song.string()});
        worker = std::make_unique<CMusicThread>(
            MusicWorkerSetup{control, quit, song.parent_path() / "TempAlbumMp3.mp3", &platform::makeSystemAudio});
        worker->start();
    }
    bool waitFor(PlayState s, std::chrono::milliseconds limit = 2000ms) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (control->playState != s) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(200us);
        }
        return true;
    }
};

void BM_MusicWorkerCpuWhilePlaying(benchmark::State& state) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    BenchDir dir;
    auto song = makeSong(dir.path, 30);
    if (song.empty()) return state.SkipWithError("sox or lame missing");
    PlayingWorker p(song);
    p.control->request(MusicCommand::Start);
    std::this_thread::sleep_for(500ms);  // past opening and the first buffers
    if (p.control->playState != PlayState::Playing) return state.SkipWithError("the song does not play");
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        double c0 = cpuSeconds();
        auto w0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(3s);
        double used = cpuSeconds() - c0;
        cpu += used;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
        state.SetIterationTime(used);
    }
    state.counters["cpu_percent_of_core"] = 100.0 * cpu / wall;
}
BENCHMARK(BM_MusicWorkerCpuWhilePlaying)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CommandToSound(benchmark::State& state) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    BenchDir dir;
    auto song = makeSong(dir.path, 5);
    if (song.empty()) return state.SkipWithError("sox or lame missing");
    PlayingWorker p(song);
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        p.control->request(MusicCommand::Stop);
        while (p.control->state != MusicCommand::Idle) std::this_thread::sleep_for(1ms);
        // Commands arrive at any moment of the worker's loop.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::rand() % 50));
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        p.control->request(MusicCommand::Start);
        // Sound starts when the worker has opened the song and told the device to play.
        if (!p.waitFor(PlayState::Playing)) return state.SkipWithError("no reaction");
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        worst = std::max(worst, ms);
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK(BM_CommandToSound)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_CheckPass1000Songs(benchmark::State& state) {
    BenchDir dir;
    std::vector<PlaylistRecord> records;
    for (int i = 0; i < 1000; ++i) {
        auto song = dir.path / ("歌曲 " + std::to_string(i) + ".mp3");
        std::ofstream(song) << "x";
        // All measured but the last one: the pass walks the whole list for one song.
        records.push_back({song.string(), i < 999 ? "3:07" : "", i < 999 ? "1" : "0"});
    }
    TaskWorkerSetup setup;
    setup.control = std::make_shared<MusicControl>();
    setup.quitFlag = std::make_shared<std::atomic<int>>(0);
    setup.playlistFile = dir.path / "msc.xl";
    setup.configFile = dir.path / "cfty.xl";
    setup.measureLength = [](const fs::path&) { return std::uint32_t(187'000); };
    setup.checkSong = [](const fs::path&) { return true; };  // the check process is timed apart
    PlaylistFile file(setup.playlistFile);
    for (auto _ : state) {
        state.PauseTiming();
        file.write(records);
        setup.control->checkState = CheckState::Requested;
        state.ResumeTiming();
        if (runCheckPass(setup) != CheckPassResult::Checked) return state.SkipWithError("pass checked nothing");
    }
}
BENCHMARK(BM_CheckPass1000Songs)->Unit(benchmark::kMillisecond);

}  // namespace
