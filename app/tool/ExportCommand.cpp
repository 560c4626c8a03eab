// kalimo-tool export: plays an album headless and writes it with its song as an MP4 video (H.264
// and AAC), for sharing a show with people who have no screensaver.
#include "ToolApplication.h"
#include "ToolArgs.h"
#include "ToolCommand.h"
#include "ToolDialog.h"
#include "ExportWindow.h"

#include "core/AppContext.h"
#include "core/FileIO.h"
#include "core/Settings.h"
#include "formats/AlbumContainer.h"
#include "platform/audio/Mpg123SongSource.h"
#include "platform/video/FfmpegVideoWriter.h"
#include "saver/PlaylistFile.h"
#include "tools/VideoExport.h"
#include "ui/ExportDialog.h"

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace kalimo::tool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "export ALBUM --out FILE.mp4 [--size 1024x768|1366x768|1280x800|1920x1080] [--fps 60|30] "
    "[--seconds N | --frames A-B] [--seed S] [--music FILE.mp3 | --no-music] [--crf N] [--effect N] "
    "[--photo-time P]  -- write the show as an H.264/AAC video with the album's song (else --music, else "
    "the first playable song of the playlist); without --seconds or --frames the whole show; screen effect "
    "and photo time from the settings unless given";

std::atomic<bool> interrupted{false};
void onInterrupt(int) { interrupted = true; }

// The album's own song, written to a private temporary file for the decoder.
class AlbumSongFile {
public:
    ~AlbumSongFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    bool extract(const fs::path& album) {
        auto container = AlbumContainer::load(album, containerTypeFor(album));
        if (!container) return false;
        const auto music = container->music();
        if (!music || music->empty()) return false;
        std::string pattern = (fs::temp_directory_path() / "kalimo-export-song-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) return false;
        path_ = pattern;
        const auto* bytes = music->data();
        std::size_t left = music->size();
        while (left > 0) {
            const ssize_t n = ::write(fd, bytes, left);
            if (n <= 0) {
                ::close(fd);
                return false;
            }
            bytes += n;
            left -= std::size_t(n);
        }
        return ::close(fd) == 0;
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The album's own song, else the first playlist song that decodes; nullptr when none does.
std::unique_ptr<SongSource> albumOrPlaylistSong(const fs::path& album, const fs::path& playlist, AlbumSongFile& file) {
    std::string error;
    if (file.extract(album))
        if (auto song = platform::Mpg123SongSource::open(file.path(), error)) return song;
    if (auto text = readWholeFile(playlist)) {
        const std::string plain = unscramblePlaylistBytes(std::string(text->begin(), text->end()));
        for (const std::string& path : playableSongs(parsePlaylistText(plain)))
            if (auto song = platform::Mpg123SongSource::open(path, error)) return song;
    }
    return nullptr;
}

// A song that keeps its album's extracted file alive as long as it is read.
class OwnedSong final : public SongSource {
public:
    OwnedSong(std::unique_ptr<AlbumSongFile> file, std::unique_ptr<SongSource> song)
        : file_(std::move(file)), song_(std::move(song)) {}
    int rate() const override { return song_->rate(); }
    int channels() const override { return song_->channels(); }
    int read(std::int16_t* out, int frames) override { return song_->read(out, frames); }
    bool rewind() override { return song_->rewind(); }

private:
    std::unique_ptr<AlbumSongFile> file_;
    std::unique_ptr<SongSource> song_;
};

ExportOptions exportOptionsFromSettings(const AppContext& ctx) {
    Settings settings(ctx.configFile);
    ExportOptions options;
    options.programDir = ctx.programDir;
    options.screenEffect = settings.screenEffectIndex();
    options.hardwareEffects = settings.hardwareAcceleration();
    options.photoTimeIndex = settings.photoTimeIndex();
    options.photoRandom = settings.photoRandom();
    return options;
}

// An export runs long and keeps no frame deadline: blocks of a megabyte and more go back to the
// system when freed instead of staying cached in the allocator's arenas (about 20 MB less at the
// peak), at the cost of fresh pages when they are taken again.
void returnLargeBlocksToTheSystem() {
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 20);
}

int exportCommand(const std::vector<std::string>& args) {
    returnLargeBlocksToTheSystem();
    ToolArgs a(args, kUsage,
               {{"--no-music"},
                {"--out", "--size", "--fps", "--seconds", "--frames", "--seed", "--music", "--crf", "--effect",
                 "--photo-time"}});
    AppContext& ctx = prepareProgramContext();
    ExportOptions options = exportOptionsFromSettings(ctx);
    const auto out = a.text("--out");
    if (!out || out->empty()) a.reject("--out FILE.mp4 is needed");
    if (const auto size = a.text("--size")) {
        if (*size == "1024x768") options.width = 1024, options.height = 768;
        else if (*size == "1366x768") options.width = 1366, options.height = 768;
        else if (*size == "1280x800") options.width = 1280, options.height = 800;
        else if (*size == "1920x1080") options.width = 1920, options.height = 1080;
        else a.reject("--size must be 1024x768, 1366x768, 1280x800 or 1920x1080");
    }
    a.number("--fps", 30, 60, options.fps);
    if (options.fps != 30 && options.fps != 60) a.reject("--fps must be 60 or 30");
    long long seconds = -1, first = 0, last = 0;
    a.number("--seconds", 1, 6 * 3600, seconds);
    if (a.text("--frames") && a.pair("--frames", '-', 1, kMaxExportShowFrames, 1, kMaxExportShowFrames, first, last))
        options.frames = std::pair<int, int>(int(first), int(last));
    if (seconds > 0) options.seconds = int(seconds);
    if (options.seconds && options.frames) a.reject("give --seconds or --frames, not both");
    long long seed = -1;
    a.number("--seed", 0, 0xFFFFFFFFLL, seed);
    if (seed >= 0) options.seed = std::uint32_t(seed);
    a.number("--crf", 0, 51, options.crf);
    a.number("--effect", 0, 16, options.screenEffect);
    a.number("--photo-time", 0, 14, options.photoTimeIndex);
    a.wordCount(1, 1);
    if (!a) return a.fail();
    options.albumPath = a.word(0);
    options.target = *out;

    std::string error;
    if (!isRegularFile(options.albumPath)) {
        std::fprintf(stderr, "kalimo-tool: %s: not a readable album file\n", options.albumPath.c_str());
        return 1;
    }
    {
        std::error_code ec;
        const fs::path folder = fs::absolute(options.target, ec).parent_path();
        if (!fs::is_directory(folder, ec) || ::access(folder.c_str(), W_OK) != 0) {
            std::fprintf(stderr, "kalimo-tool: cannot write into %s\n", folder.c_str());
            return 1;
        }
    }

    // The song: the one given, else the album's own, else the playlist's first playable one.
    AlbumSongFile albumSong;
    std::unique_ptr<SongSource> song;
    if (!a.has("--no-music")) {
        if (const auto music = a.text("--music")) {
            song = platform::Mpg123SongSource::open(*music, error);
            if (!song) {
                std::fprintf(stderr, "kalimo-tool: %s\n", error.c_str());
                return 1;
            }
        } else {
            song = albumOrPlaylistSong(options.albumPath, ctx.playlistFile, albumSong);
        }
    }

    // Fonts for the captions need a GUI application; no display is needed for that.
    auto qt = makeQtApplication(QtKind::Gui);
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    const bool terminal = ::isatty(STDERR_FILENO);
    int lastPercent = -1;
    platform::FfmpegVideoWriter writer;
    const ExportResult result = exportShow(
        options, writer, song.get(),
        [&](const ExportProgress& p) {
            const int percent = p.framesTotal > 0 ? int(100LL * p.framesDone / p.framesTotal) : 0;
            if (terminal && (p.framesDone % 15 == 0 || p.framesDone == p.framesTotal)) {
                std::fprintf(stderr, "\r%s   ", progressLine(p).c_str());
            } else if (!terminal && percent != lastPercent && percent % 10 == 0) {
                std::fprintf(stderr, "%s\n", progressLine(p).c_str());
            }
            lastPercent = percent;
        },
        &interrupted);
    if (terminal) std::fprintf(stderr, "\n");
    if (!result.ok) {
        std::fprintf(stderr, "kalimo-tool: %s: %s\n", options.albumPath.c_str(),
                     result.cancelled ? "export cancelled, nothing written" : result.error.c_str());
        return 1;
    }
    // Rendering and encoding overlap: each figure is that side's own busy time.
    auto fps = [&](double busy) { return busy > 0 ? result.frames / busy : 0.0; };
    std::printf("%s: %d frames, %.1f s, %dx%d at %d fps%s; %.1f s (%.2fx real time); rendering %.1f s (%.0f fps), "
                "colour conversion %.1f s, encoding %.1f s (%.0f fps), waiting for the encoder %.1f s\n",
                options.target.c_str(), result.frames, result.seconds, options.width, options.height, options.fps,
                song ? ", with sound" : ", silent", result.wallSeconds,
                result.wallSeconds > 0 ? result.seconds / result.wallSeconds : 0.0, result.renderSeconds,
                fps(result.renderSeconds), result.convertSeconds, result.encodeSeconds, fps(result.encodeSeconds),
                result.waitSeconds);
    return 0;
}

void openWindow(const fs::path& album, QWidget* parent) {
    AppContext& ctx = app();
    ExportOptions base = exportOptionsFromSettings(ctx);
    base.albumPath = album;
    const fs::path playlist = ctx.playlistFile;
    ui::ExportServices services;
    services.makeWriter = [] { return std::make_unique<platform::FfmpegVideoWriter>(); };
    services.openSong = [playlist](const fs::path& file) -> std::unique_ptr<SongSource> {
        auto extracted = std::make_unique<AlbumSongFile>();
        auto song = albumOrPlaylistSong(file, playlist, *extracted);
        if (!song) return nullptr;
        return std::make_unique<OwnedSong>(std::move(extracted), std::move(song));
    };
    ui::ExportDialog dialog(base, services, parent);
    dialog.exec();
}

int exportDialog(const std::vector<std::string>& args) {
    if (args.size() != 1) return usageError("the export window needs an album", "dialog export ALBUM");
    returnLargeBlocksToTheSystem();
    openWindow(args[0], nullptr);
    return 0;
}

}  // namespace

void openExportWindow(const fs::path& album, QWidget* parent) { openWindow(album, parent); }

KALIMO_TOOL_COMMAND("export", kUsage, exportCommand);
KALIMO_TOOL_DIALOG("export", "export ALBUM  (the video export window)", exportDialog);

}  // namespace kalimo::tool
