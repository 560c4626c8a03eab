#include "tools/VideoExport.h"

#include "player/ShowRenderer.h"
#include "player/Surface.h"
#include "platform/OutputFile.h"

#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace kalimo {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

struct DesignSize {
    int w, h;
};
constexpr DesignSize kDesignSizes[] = {{1024, 768}, {1366, 768}, {1280, 800}};

// Feeds the song to the writer up to a point in time, looping it and fading it out at the end.
class SongFeeder {
public:
    SongFeeder(SongSource& song, VideoWriter& writer, std::int64_t totalSamples, std::int64_t fadeSamples)
        : song_(song), writer_(writer), total_(totalSamples), fade_(fadeSamples),
          buffer_(std::size_t(kChunk) * std::size_t(std::max(song.channels(), 1))) {}

    // Writes samples until `upTo` (clamped to the total). False with a reason on failure.
    bool feed(std::int64_t upTo, std::string& error) {
        upTo = std::min(upTo, total_);
        const int channels = std::max(song_.channels(), 1);
        while (written_ < upTo) {
            const int want = int(std::min<std::int64_t>(kChunk, upTo - written_));
            int got = song_.read(buffer_.data(), want);
            if (got == 0) {
                // The song is shorter than the show: it starts again. A song that gives nothing
                // even from its start is silence from here on.
                if (emptyRounds_++ > 1 || !song_.rewind()) got = -2;
                else continue;
            }
            if (got < 0) {
                std::fill(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(want) * channels, std::int16_t(0));
                got = want;
            } else {
                emptyRounds_ = 0;
            }
            for (int i = 0; i < got; ++i) {
                const double gain = fadeGain(written_ + i, total_, fade_);
                if (gain >= 1.0) continue;
                for (int c = 0; c < channels; ++c) {
                    std::int16_t& s = buffer_[std::size_t(i) * channels + c];
                    s = std::int16_t(std::lround(s * gain));
                }
            }
            if (!writer_.addAudio(buffer_.data(), got, error)) return false;
            written_ += got;
        }
        return true;
    }

private:
    static constexpr int kChunk = 4096;
    SongSource& song_;
    VideoWriter& writer_;
    std::int64_t total_;
    std::int64_t fade_;
    std::int64_t written_ = 0;
    int emptyRounds_ = 0;
    std::vector<std::int16_t> buffer_;
};

}  // namespace

std::filesystem::path userVideosDir() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!dir.isEmpty()) return std::filesystem::path(dir.toStdString());
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / "Videos";
}

std::filesystem::path defaultExportTarget(const std::filesystem::path& album, const std::filesystem::path& videosDir) {
    std::filesystem::path name = album.stem();
    if (name.empty() || name == "." || name == "..") name = "Kalimo";
    name += ".mp4";
    return videosDir / name;
}

std::pair<int, int> renderSizeFor(int width, int height) {
    for (const auto& d : kDesignSizes)
        if (d.w == width && d.h == height) return {d.w, d.h};
    const double want = double(width) / std::max(height, 1);
    const DesignSize* best = &kDesignSizes[0];
    for (const auto& d : kDesignSizes)
        if (std::abs(double(d.w) / d.h - want) < std::abs(double(best->w) / best->h - want)) best = &d;
    return {best->w, best->h};
}

double fadeGain(std::int64_t index, std::int64_t total, std::int64_t fadeSamples) {
    if (fadeSamples <= 0 || index < total - fadeSamples) return 1.0;
    if (index >= total) return 0.0;
    return double(total - index) / double(fadeSamples);
}

std::string progressLine(const ExportProgress& p) {
    char line[160];
    const double speed = p.elapsedSeconds > 0 ? p.videoSeconds / p.elapsedSeconds : 0;
    if (p.framesTotal > 0) {
        const int percent = int(std::min<long long>(100, 100LL * p.framesDone / p.framesTotal));
        const double left = speed > 0 ? (double(p.framesTotal - p.framesDone) / std::max(p.framesDone, 1)) * p.elapsedSeconds : 0;
        const int l = int(std::lround(left));
        std::snprintf(line, sizeof line, "%3d%% %d/%d frames  %.1fx  %d:%02d left", percent, p.framesDone, p.framesTotal,
                      speed, l / 60, l % 60);
    } else {
        std::snprintf(line, sizeof line, "%d frames  %.1fx", p.framesDone, speed);
    }
    return line;
}

ExportResult exportShow(const ExportOptions& options, VideoWriter& writer, SongSource* song,
                        const std::function<void(const ExportProgress&)>& progress, const std::atomic<bool>* cancel) {
    ExportResult result;
    // A target that cannot take the video (a folder, a device) is refused before minutes of rendering.
    if (!platform::outputTarget(options.target, &result.error)) return result;
    const auto [renderW, renderH] = renderSizeFor(options.width, options.height);
    const int step = options.fps == 30 ? 2 : 1;

    RenderOptions render;
    render.albumPath = options.albumPath;
    render.programDir = options.programDir;
    render.width = renderW;
    render.height = renderH;
    render.screenEffect = options.screenEffect;
    render.hardwareEffects = options.hardwareEffects;
    render.photoTimeIndex = options.photoTimeIndex;
    render.photoRandom = options.photoRandom;
    render.step = step;
    // One seed for the counting pass and the export, so both see the same show.
    render.seed = options.seed ? *options.seed : std::uint32_t(std::random_device{}());
    if (options.frames) {
        render.firstFrame = options.frames->first;
        render.lastFrame = options.frames->second;
    } else if (options.seconds) {
        render.lastFrame = std::max(*options.seconds, 1) * 60;
    } else {
        // The whole show: a quick pass without output tells its length, so progress has a total.
        RenderOptions count = render;
        count.lastFrame = kMaxExportShowFrames;
        count.untilShowEnds = true;
        count.firstFrame = kMaxExportShowFrames + 1;  // nothing selected: no frame is copied out
        RenderResult counted = renderShow(count, [](int, const Surface&, std::string&) { return true; });
        if (!counted.ok) {
            result.error = counted.error;
            return result;
        }
        render.lastFrame = std::max(counted.framesDrawn, 1);
    }
    const int totalFrames = (render.lastFrame - render.firstFrame) / step + 1;
    const double seconds = double(totalFrames) / options.fps;

    VideoFormat format;
    format.width = options.width;
    format.height = options.height;
    format.fps = options.fps;
    format.crf = options.crf;
    format.audio = song != nullptr;
    if (song) {
        format.audioRate = song->rate();
        format.audioChannels = song->channels();
    }
    if (!writer.open(options.target, format, result.error)) return result;

    std::unique_ptr<SongFeeder> feeder;
    if (song) {
        const std::int64_t totalSamples = std::llround(seconds * song->rate());
        const std::int64_t fade = std::min<std::int64_t>(std::llround(options.fadeOutMs / 1000.0 * song->rate()), totalSamples);
        feeder = std::make_unique<SongFeeder>(*song, writer, totalSamples, fade);
    }

    const auto start = Clock::now();
    double writerSeconds = 0;  // in the writer's calls on this thread
    int written = 0;
    const RenderResult rendered = renderShow(render, [&](int, const Surface& image, std::string& error) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            result.cancelled = true;
            error = "cancelled";
            return false;
        }
        const auto t0 = Clock::now();
        if (!writer.addFrame(image.row(0), image.width(), image.height(), image.pitch(), error)) return false;
        ++written;
        if (feeder && !feeder->feed(std::llround(double(written) / options.fps * song->rate()), error)) return false;
        writerSeconds += secondsSince(t0);
        if (progress) {
            ExportProgress p;
            p.framesDone = written;
            p.framesTotal = totalFrames;
            p.elapsedSeconds = secondsSince(start);
            p.videoSeconds = double(written) / options.fps;
            progress(p);
        }
        return true;
    });
    if (!rendered.ok) {
        writer.abort();
        result.error = rendered.error;
        return result;
    }
    const double renderEnd = secondsSince(start);
    if ((feeder && !feeder->feed(INT64_MAX, result.error)) || !writer.finish(result.error)) {
        writer.abort();
        return result;
    }
    const VideoWriterStats stats = writer.stats();
    result.ok = true;
    result.frames = written;
    result.seconds = double(written) / options.fps;
    result.wallSeconds = secondsSince(start);
    result.renderSeconds = std::max(0.0, renderEnd - writerSeconds);
    result.encodeSeconds = stats.encodeSeconds;
    result.convertSeconds = stats.convertSeconds;
    result.waitSeconds = stats.waitSeconds;
    return result;
}

}  // namespace kalimo
