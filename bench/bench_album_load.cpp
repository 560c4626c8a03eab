// Album loading of a full album (50 photos, 1366×768 output): the scene model step alone, and the
// model step plus the picture-loading step (decoding every picture into the surface pool and
// cleaning its keys, without the pauses the player makes for its loading text). The surface
// pool's memory is reported as the counter pool_bytes.

#include "player/AlbumLoader.h"
#include "player/OffscreenDisplay.h"
#include "player/PictureLoading.h"
#include "player/PlayerEngine.h"
#include "player/Surface.h"
#include "bench/BenchAlbum.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace kalimo;
namespace fs = std::filesystem;

constexpr int kPhotos = bench::kAlbumPhotos;

using bench::AlbumFile;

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
        settings.stage.advance(settings.stage.load(), kStageLoading);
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
