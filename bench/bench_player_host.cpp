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
#include "tests/player/LoaderFixture.h"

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
constexpr int kPhotos = 50;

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

Bytes texturedJpeg(int w, int h, int seed) {
    std::vector<std::uint8_t> rgb(std::size_t(w) * std::size_t(h) * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = rgb.data() + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3;
            p[0] = std::uint8_t(x * 255 / w + seed * 13);
            p[1] = std::uint8_t(y * 255 / h + ((x ^ y) & 15));
            p[2] = std::uint8_t((x + y + seed * 29) & 255);
        }
    Bytes out;
    jpeg::encode(rgb.data(), w, h, std::ptrdiff_t(w) * 3, jpeg::PixelOrder::Rgb, 85, out);
    return out;
}

struct AlbumFile {
    fs::path dir;
    fs::path file;
    AlbumFile() {
        char pattern[] = "/tmp/kalimo-bench-XXXXXX";
        dir = mkdtemp(pattern) ? fs::path(pattern) : fs::temp_directory_path();
        file = dir / "bench.sc_";
        test::AlbumRecipe s;
        s.script = "[CONFIG]\r\nSCREEN_COUNT=19\r\nEND_SCREEN_FLAG=1\r\nBG_COUNT=4\r\nANIMATION_COUNT=3\r\n"
                   "FRAME_COUNT=3\r\nSLIDE_H_COUNT=3\r\nSLIDE_V_COUNT=2\r\nSLIDE_N_COUNT=2\r\n" +
                   test::screens(19, "BG=1\r\nFRAME_COUNT=600\r\nPHOTO_COUNT=3\r\nSMALL_COUNT=3\r\nCONTENT=1\r\n");
        for (int i = 0; i < 4; ++i) s.backgrounds.push_back(texturedJpeg(1366, 800, i));
        for (int i = 0; i < 3; ++i) s.animations.push_back(texturedJpeg(1440, 1024, 10 + i));
        for (int i = 0; i < 3; ++i) s.frames.push_back(texturedJpeg(1366, 800, 20 + i));
        for (int i = 0; i < kPhotos; ++i) {
            const bool portrait = i % 3 == 2;
            s.photoScales.push_back(portrait ? 1 : 0);
            s.photos.push_back(texturedJpeg(portrait ? 576 : 1024, 768, 30 + i));
        }
        writeFileAtomic(file, test::buildAlbum(s));
    }
    ~AlbumFile() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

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
        settings.stage = kStageLoading;
        PictureLoadOptions pictures;
        pictures.albumPath = album.file;
        pictures.appDir = album.dir;
        pausesMs = 0;
        pictures.sleep = [&pausesMs](int ms) { pausesMs += ms; };
        if (!loadPictures(engine, pictures, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        settings.stage = kStagePlaying;
        engine.drawFrame();
        benchmark::DoNotOptimize(engine.state().globalFrame);
    }
    state.counters["pauses_ms"] = double(pausesMs);
}
BENCHMARK(BM_LaunchToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
