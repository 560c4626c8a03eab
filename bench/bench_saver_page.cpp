// Screensaver page costs: a 1000-song playlist loaded into the page (target: under 0.5 s, song
// tags read once and not again on a reload), and the page's 500 ms tick while nothing plays (target:
// nothing measurable; the main window is often hidden for days).
//
// The songs are small files that end in an ID3 version 1 tag: loading reads only the tag.

#include "ui/SaverPage.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <fstream>

namespace {
using namespace kalimo;
namespace fs = std::filesystem;

struct Fixture {
    fs::path dir = fs::temp_directory_path() / ("kalimo-bench-page-" + std::to_string(::getpid()));
    std::shared_ptr<MusicControl> music = std::make_shared<MusicControl>();

    explicit Fixture(int songs) {
        fs::create_directories(dir / "albums");
        fs::create_directories(dir / "flash");
        std::vector<PlaylistRecord> records;
        for (int i = 0; i < songs; ++i) {
            const fs::path song = dir / ("song" + std::to_string(i) + ".mp3");
            std::string bytes(4000, '\0');
            std::string tag(128, '\0');
            tag.replace(0, 3, "TAG");
            const std::string title = "Title " + std::to_string(i), artist = "Artist";
            tag.replace(3, title.size(), title);
            tag.replace(33, artist.size(), artist);
            std::ofstream(song, std::ios::binary) << bytes << tag;
            records.push_back({song.string(), "3:07", i % 7 ? "1" : "2"});
        }
        PlaylistFile(dir / "msc.xl").write(records);
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    SaverPageSetup setup() {
        SaverPageSetup s;
        s.configFile = dir / "cfty.xl";
        s.playlistFile = dir / "msc.xl";
        s.albumDir = dir / "albums";
        s.flashDir = dir / "flash";
        s.music = music;
        s.modes = {{1366, 768}};
        return s;
    }
};

QApplication& application() {
    static int argc = 1;
    static char name[] = "bench_saver_page";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Opening the page on a 1000-song list: the rows, their tags and the list widget filled.
void BM_PageOpensWith1000Songs(benchmark::State& state) {
    application();
    Fixture f(1000);
    for (auto _ : state) {
        SaverPageModel model(f.setup());
        model.open();
        SaverPage page(model, {});
        benchmark::DoNotOptimize(model.rows().size());
    }
}
BENCHMARK(BM_PageOpensWith1000Songs)->Unit(benchmark::kMillisecond);

// A reload after an edit: the tags come from the cache.
void BM_PlaylistReloadOf1000Songs(benchmark::State& state) {
    Fixture f(1000);
    SaverPageModel model(f.setup());
    model.open();
    for (auto _ : state) {
        model.loadPlaylist();
        benchmark::DoNotOptimize(model.rows().size());
    }
    state.counters["tag reads"] = double(model.names().reads());
}
BENCHMARK(BM_PlaylistReloadOf1000Songs)->Unit(benchmark::kMillisecond);

// One 500 ms tick with nothing playing (the 30 s save left out: the clock stays put).
void BM_PageTickWhileIdle(benchmark::State& state) {
    Fixture f(1000);
    FakeClock clock;
    auto s = f.setup();
    s.clock = &clock;
    SaverPageModel model(s);
    model.open();
    for (auto _ : state) benchmark::DoNotOptimize(model.tick());
}
BENCHMARK(BM_PageTickWhileIdle);

// Baseline: one second of an idle event loop without the page.
void BM_EventLoopAloneForOneSecond(benchmark::State& state) {
    application();
    for (auto _ : state) {
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
    }
}
BENCHMARK(BM_EventLoopAloneForOneSecond)->Unit(benchmark::kMillisecond)->Iterations(3);

// One second of the program's life with the page made but hidden (the main window in the tray):
// two timer ticks and nothing painted. The CPU column is the cost per second.
void BM_HiddenPageForOneSecond(benchmark::State& state) {
    application();
    Fixture f(1000);
    SaverPageModel model(f.setup());
    model.open();
    SaverPage page(model, {});
    {
        // The page's one-time work after it is made (the probe timer, deferred layout) is not part
        // of the steady cost.
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    for (auto _ : state) {
        QEventLoop loop;
        QTimer::singleShot(1000, &loop, &QEventLoop::quit);
        loop.exec();
    }
}
BENCHMARK(BM_HiddenPageForOneSecond)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
