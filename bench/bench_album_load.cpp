// Album loading of a full album (50 photos, 1366×768 output): the scene model step alone, and the
// model step plus the picture-loading step (decoding every picture into the surface pool and
// cleaning its keys, without the pauses the player makes for its loading text). The surface
// pool's memory is reported as the counter pool_bytes.

#include "player/AlbumLoader.h"
#include "player/OffscreenDisplay.h"
#include "player/PictureLoading.h"
#include "player/PlayerEngine.h"
#include "player/Surface.h"
#include "tests/player/LoaderFixture.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace kalimo;
namespace fs = std::filesystem;

constexpr int kPhotos = 50;

// A textured picture (JPEG of a smooth gradient with a fine pattern), closer to a photo's size on
// disk and decoding cost than a flat colour.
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

AlbumFile& album() {
    static AlbumFile a;
    return a;
}

AlbumLoadSettings loadSettings() {
    AlbumLoadSettings s;
    s.albumPath = album().file;
    s.appDir = album().dir;
    s.outputWidth = 1366;
    s.outputHeight = 768;
    s.photoFrames = photoFramesFor(3);
    s.random = seededRandom(1);
    return s;
}

void BM_LoadAlbumModel(benchmark::State& state) {
    auto model = std::make_unique<SceneModel>();
    const AlbumLoadSettings settings = loadSettings();
    for (auto _ : state) {
        std::string error;
        if (!loadAlbumModel(settings, *model, nullptr, &error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(model->screenCount);
    }
}
BENCHMARK(BM_LoadAlbumModel)->Unit(benchmark::kMillisecond);

void BM_LoadAlbumWithPictures(benchmark::State& state) {
    auto model = std::make_unique<SceneModel>();
    PlayerSettings settings;
    settings.outputWidth = 1366;
    settings.outputHeight = 768;
    settings.sceneOffsetX = 171;
    settings.screenSize = 1;
    PlayerEngine engine(*model, settings);
    std::string error;
    if (!loadAlbum(engine, loadSettings(), nullptr, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (engine.initDisplay([](int w, int h) -> std::unique_ptr<Display> {
            auto d = std::make_unique<OffscreenDisplay>();
            if (d->createWindowed(w, h) < 0) return nullptr;
            return d;
        }) != 0) {
        state.SkipWithError("cannot create the surface pool");
        return;
    }
    PictureLoadOptions pictures;
    pictures.albumPath = album().file;
    pictures.appDir = album().dir;
    for (auto _ : state) {
        settings.stage = kStageLoading;
        if (!loadAlbum(engine, loadSettings(), nullptr, &error) || !loadPictures(engine, pictures, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    double bytes = 0;
    for (const Surface* s : engine.pool().allSurfaces())
        if (s) bytes += double(s->pitch()) * double(s->height());
    state.counters["pool_bytes"] = bytes;
    state.counters["photos"] = engine.pool().photoCount();
    state.counters["surfaces"] = double(engine.pool().allSurfaces().size());
}
BENCHMARK(BM_LoadAlbumWithPictures)->Unit(benchmark::kMillisecond);

}  // namespace
