// Album tool costs: `album make` of 50 album photos and a 10 MB song (target: under 1 s wall), and
// the crop configurator showing a photo once its row is selected (target: within 50 ms, painted).
//
// The template is a full benchmark album: an album serves as a template, its old album part left out.

#include "bench/BenchAlbum.h"
#include "formats/AlbumWriter.h"
#include "tools/CropConfigurator.h"
#include "ui/CropConfiguratorDialog.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <random>

namespace {
using namespace kalimo;
namespace fs = std::filesystem;

struct PhotoFolder {
    bench::AlbumFile templateAlbum;
    fs::path dir = templateAlbum.dir / "photos";
    fs::path song = templateAlbum.dir / "song.mp3";

    PhotoFolder() {
        fs::create_directories(dir);
        for (int i = 0; i < bench::kAlbumPhotos; ++i) {
            const bool portrait = i % 3 == 2;
            writeFileAtomic(dir / ("T__p" + std::to_string(100 + i) + ".jpg"),
                            bench::texturedJpeg(portrait ? 576 : 1024, 768, i));
        }
        // Crop table of the folder, as the crop configurator writes it.
        CropConfiguratorModel model;
        model.open(dir);
        std::mt19937 random(7);
        std::string bytes(10 << 20, '\0');
        for (char& c : bytes) c = char(random());
        bytes.replace(0, 3, "ID3");
        std::ofstream(song, std::ios::binary) << bytes;
    }
};

PhotoFolder& folder() {
    static PhotoFolder f;
    return f;
}

void BM_AlbumMakeFiftyPhotos(benchmark::State& state) {
    AlbumMakeRequest request;
    request.templateFile = folder().templateAlbum.file;
    request.photoDir = folder().dir;
    request.musicFile = folder().song;
    request.outputFile = folder().templateAlbum.dir / "made.sc_";
    std::uintmax_t size = 0;
    for (auto _ : state) {
        const AlbumMakeResult result = makeAlbum(request);
        if (!result.ok()) {
            state.SkipWithError(result.message.c_str());
            return;
        }
        size = fs::file_size(request.outputFile);
    }
    state.counters["album_MB"] = double(size) / 1e6;
}
BENCHMARK(BM_AlbumMakeFiftyPhotos)->Unit(benchmark::kMillisecond)->UseRealTime();

QApplication& application() {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "bench_album_tools";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Selection to a painted preview: the photo is decoded and the dialog repainted at once.
void BM_CropConfiguratorShowsPhoto(benchmark::State& state) {
    application();
    ui::CropConfiguratorDialog dialog;
    if (!dialog.openDirectory(QString::fromStdString(folder().dir.string()))) {
        state.SkipWithError("the folder lists no photo");
        return;
    }
    dialog.show();
    int row = 0;
    for (auto _ : state) {
        row = (row + 1) % bench::kAlbumPhotos;
        dialog.selectRow(row);
        dialog.repaint();
    }
}
BENCHMARK(BM_CropConfiguratorShowsPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
