// The player host's share of a show at 1366×768:
// - presenting one frame in a Qt window (the copy into the front picture and the repaint of a
//   1366×768 window, on the offscreen platform unless QT_QPA_PLATFORM says otherwise);
// - the work from the launch to the first frame of a 50-photo album: engine, loadAlbum,
//   prepareScenes, the display and its surfaces, the particle sheet, the picture-loading step and
//   the first drawFrame. The pauses the player makes while loading (so that its loading text and
//   clip stay responsive) are not slept here; the counter pauses_ms says how long they are, to be
//   added for the time a user waits.

#include "core/FileIO.h"
#include "platform/JpegCodec.h"
#include "platform/qt/QtDisplay.h"
#include "player/AlbumLoader.h"
#include "player/OffscreenDisplay.h"
#include "player/PictureLoading.h"
#include "player/PlayerEngine.h"
#include "player/ScreenEffects.h"
#include "bench/BenchAlbum.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

using namespace kalimo;
namespace fs = std::filesystem;

constexpr int kW = 1366, kH = 768;
constexpr int kPhotos = bench::kAlbumPhotos;

void qtApp() {
    static int argc = 1;
    static char name[] = "bench_player_host";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance()) return;
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    new QApplication(argc, argv);
}

void BM_PresentFrame(benchmark::State& state) {
    qtApp();
    QWidget window;
    window.resize(kW, kH);
    window.show();
    // Only an exposed window paints: wait for the platform to show it.
    QElapsedTimer waited;
    waited.start();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QtDisplay display(&window);
    if (display.createWindowed(kW, kH) < 0) {
        state.SkipWithError("cannot create the display");
        return;
    }
    std::uint16_t shade = 0;
    for (auto _ : state) {
        display.backBuffer()->fillRect({0, 0, 64, 64}, shade++);
        if (display.present() < 0) state.SkipWithError("present failed");
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PresentFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

using bench::AlbumFile;

void BM_LaunchToFirstFrame(benchmark::State& state) {
    qtApp();  // captions find their fonts through the GUI application
    static AlbumFile album;
    long long pausesMs = 0;
    for (auto _ : state) {
        auto model = std::make_unique<SceneModel>();
        PlayerSettings settings;
        settings.outputWidth = kW;
        settings.outputHeight = kH;
        settings.sceneOffsetX = (kW - 1024) / 2;
        settings.screenSize = 1;
        settings.photoFrames = photoFramesFor(3);
        PlayerEngine engine(*model, settings);
        AlbumLoadSettings load;
        load.albumPath = album.file;
        load.appDir = album.dir;
        load.outputWidth = kW;
        load.outputHeight = kH;
        load.photoFrames = settings.photoFrames;
        std::string error;
        if (!loadAlbum(engine, load, nullptr, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        engine.prepareScenes();
        if (engine.initDisplay([](int w, int h) -> std::unique_ptr<kalimo::Display> {
                auto d = std::make_unique<OffscreenDisplay>();
                if (d->createWindowed(w, h) < 0) return nullptr;
                return d;
            }) != 0) {
            state.SkipWithError("cannot create the surfaces");
            return;
        }
        loadParticleSheet(engine);
        settings.stage.advance(settings.stage.load(), kStageLoading);
        PictureLoadOptions pictures;
        pictures.albumPath = album.file;
        pictures.appDir = album.dir;
        pausesMs = 0;
        pictures.sleep = [&pausesMs](int ms) { pausesMs += ms; };
        if (!loadPictures(engine, pictures, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        settings.stage.advance(settings.stage.load(), kStagePlaying);
        engine.drawFrame();
        benchmark::DoNotOptimize(engine.state().globalFrame);
    }
    state.counters["pauses_ms"] = double(pausesMs);
}
BENCHMARK(BM_LaunchToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
