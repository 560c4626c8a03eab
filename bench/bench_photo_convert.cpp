// A 12 MP camera JPEG (4000×3000) made into an album photo (1024×768, quality 90): the whole
// conversion, its parts (streamed decode alone, decode with the resampler, encode alone) beside a
// plain full-size decode as reference, the same with the quick reduced decode, and 50 such photos
// on two worker threads (wall time), exact and quick.

#include "platform/JpegCodec.h"
#include "tools/PhotoBatch.h"
#include "tools/PhotoConvert.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

namespace {

using namespace kalimo;
namespace fs = std::filesystem;

// Smooth colour fields with fine noise: about the entropy of a camera photo at quality 92.
const std::vector<std::uint8_t>& cameraJpeg() {
    static const std::vector<std::uint8_t> jpg = [] {
        const int w = 4000, h = 3000;
        std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3);
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> noise(-12, 12);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = &rgb[(std::size_t(y) * w + x) * 3];
                const double fx = x / 400.0, fy = y / 300.0;
                p[0] = std::uint8_t(std::clamp(int(128 + 90 * std::sin(fx + fy)) + noise(rng), 0, 255));
                p[1] = std::uint8_t(std::clamp(int(120 + 80 * std::cos(fx * 1.7 - fy)) + noise(rng), 0, 255));
                p[2] = std::uint8_t(std::clamp(int(110 + 70 * std::sin(fx * 0.5 + fy * 2.1)) + noise(rng), 0, 255));
            }
        std::vector<std::uint8_t> out;
        jpeg::encode(rgb.data(), w, h, std::ptrdiff_t(w) * 3, jpeg::PixelOrder::Rgb, 92, out);
        return out;
    }();
    return jpg;
}

void BM_FullDecodeReference(benchmark::State& state) {
    const auto& jpg = cameraJpeg();
    for (auto _ : state) {
        jpeg::DecodedImage img;
        benchmark::DoNotOptimize(jpeg::decode(jpg.data(), jpg.size(), img));
    }
    state.counters["jpeg_bytes"] = double(jpg.size());
}
BENCHMARK(BM_FullDecodeReference)->Unit(benchmark::kMillisecond);

struct NullSink : jpeg::RowSink {
    bool begin(int, int) override { return true; }
    void row(int, const std::uint8_t* rgb) override { benchmark::DoNotOptimize(rgb); }
};

void BM_StreamedDecodeOnly(benchmark::State& state) {
    const auto& jpg = cameraJpeg();
    for (auto _ : state) {
        NullSink sink;
        benchmark::DoNotOptimize(jpeg::decodeRows(jpg.data(), jpg.size(), sink));
    }
}
BENCHMARK(BM_StreamedDecodeOnly)->Unit(benchmark::kMillisecond);

void BM_DecodeAndResample(benchmark::State& state) {
    const auto& jpg = cameraJpeg();
    for (auto _ : state) {
        RgbImage img = decodeUprightScaled(jpg, [](int, int, int& w, int& h) {
            w = 1024;
            h = 768;
            return true;
        });
        benchmark::DoNotOptimize(img.rgb.data());
    }
}
BENCHMARK(BM_DecodeAndResample)->Unit(benchmark::kMillisecond);

void BM_ResampleOnly(benchmark::State& state) {
    const auto& jpg = cameraJpeg();
    jpeg::DecodedImage full;
    jpeg::decode(jpg.data(), jpg.size(), full);
    for (auto _ : state) {
        StreamingResampler r(full.width, full.height, 1024, 768);
        for (int y = 0; y < full.height; ++y) r.addRow(y, full.rgb.data() + std::size_t(y) * full.width * 3);
        benchmark::DoNotOptimize(r.result().rgb.data());
    }
}
BENCHMARK(BM_ResampleOnly)->Unit(benchmark::kMillisecond);

void BM_EncodeAlbumPhoto(benchmark::State& state) {
    RgbImage img = decodeUprightScaled(cameraJpeg(), [](int, int, int& w, int& h) {
        w = 1024;
        h = 768;
        return true;
    });
    for (auto _ : state) {
        std::vector<std::uint8_t> out;
        jpeg::encode(img.rgb.data(), 1024, 768, 1024 * 3, jpeg::PixelOrder::Rgb, 90, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_EncodeAlbumPhoto)->Unit(benchmark::kMillisecond);

void BM_ConvertToAlbumPhoto(benchmark::State& state) {
    const auto& jpg = cameraJpeg();
    const ConvertOptions options = albumPhotoOptions();
    for (auto _ : state) {
        ConvertedPhoto p = convertPhoto(jpg, options);
        if (!p.ok) state.SkipWithError(p.error.c_str());
        benchmark::DoNotOptimize(p.data.data());
    }
}
BENCHMARK(BM_ConvertToAlbumPhoto)->Unit(benchmark::kMillisecond);

// The same with the quick reduced decode (the photo decoded at half size by libjpeg-turbo).
void BM_ConvertToAlbumPhotoQuickDecode(benchmark::State& state) {
    const auto& jpg = cameraJpeg();
    ConvertOptions options = albumPhotoOptions();
    options.quickDecode = true;
    for (auto _ : state) {
        ConvertedPhoto p = convertPhoto(jpg, options);
        if (!p.ok) state.SkipWithError(p.error.c_str());
        benchmark::DoNotOptimize(p.data.data());
    }
}
BENCHMARK(BM_ConvertToAlbumPhotoQuickDecode)->Unit(benchmark::kMillisecond);

// 50 photo files converted by two workers, as the album maker does; wall time.
void BM_Fifty12MpPhotosOnTwoWorkers(benchmark::State& state) {
    const bool quick = state.range(0) != 0;
    const fs::path dir = fs::temp_directory_path() / ("kalimo_bench_photos_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::vector<PhotoJob> jobs;
    for (int i = 0; i < 50; ++i) {
        const fs::path src = dir / ("IMG_" + std::to_string(1000 + i) + ".JPG");
        std::ofstream(src, std::ios::binary)
            .write(reinterpret_cast<const char*>(cameraJpeg().data()), std::streamsize(cameraJpeg().size()));
        jobs.push_back({src, dir / ("T__IMG_" + std::to_string(1000 + i) + ".jpg")});
    }
    for (auto _ : state) {
        ConvertOptions options = albumPhotoOptions();
        options.quickDecode = quick;
        PhotoBatch batch(jobs, options, {}, 2);
        batch.start();
        batch.wait();
        if (batch.done() != 50) state.SkipWithError("not all photos converted");
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_Fifty12MpPhotosOnTwoWorkers)->ArgName("quick")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
