#pragma once
// Export of a show to a video file: the album is played headless through the same engine as a
// render, its frames and its song go to a video writer (H.264 and AAC in MP4 on Linux, created by
// the program and handed in). The writer works on a temporary file beside the target and puts it
// in place only when everything was written, so a cancelled or failed export leaves nothing behind.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kalimo {

struct VideoFormat {
    int width = 1024;
    int height = 768;
    int fps = 60;
    int crf = 20;              // H.264 constant rate factor: lower is better and larger
    bool audio = false;
    int audioRate = 44100;     // of the samples handed to addAudio
    int audioChannels = 2;
};

// Where a writer's time went, for the figures of an export.
struct VideoWriterStats {
    double convertSeconds = 0;   // colour conversion and scaling, on the caller's thread
    double waitSeconds = 0;      // the caller waiting for the encoder to take a frame
    double encodeSeconds = 0;    // the encoder's own thread busy with frames and sound
};

// Writes one video file. Frames come as 5-6-5 pixels of any size; the writer scales them to the
// output size keeping their proportions (black bars). A writer may encode on a thread of its own
// while the caller renders the next frame; addFrame copies what it needs before it returns.
class VideoWriter {
public:
    virtual ~VideoWriter() = default;
    // Starts writing to a temporary file beside `target`.
    virtual bool open(const std::filesystem::path& target, const VideoFormat& format, std::string& error) = 0;
    virtual bool addFrame(const std::uint16_t* pixels, int width, int height, std::ptrdiff_t pitchBytes,
                          std::string& error) = 0;
    // Interleaved signed 16-bit samples at the format's rate and channel count.
    virtual bool addAudio(const std::int16_t* samples, int frames, std::string& error) = 0;
    // Flushes, closes and renames the temporary file onto the target.
    virtual bool finish(std::string& error) = 0;
    // Closes and removes the temporary file (after a failure or a cancel); the target is untouched.
    virtual void abort() = 0;
    virtual VideoWriterStats stats() const { return {}; }
};

// A decoded song, read from the start again when it runs out.
class SongSource {
public:
    virtual ~SongSource() = default;
    virtual int rate() const = 0;
    virtual int channels() const = 0;
    // Up to `frames` interleaved frames; 0 at the end of the song, -1 on an error.
    virtual int read(std::int16_t* out, int frames) = 0;
    virtual bool rewind() = 0;
};

struct ExportOptions {
    std::filesystem::path albumPath;
    std::filesystem::path programDir;
    std::filesystem::path target;
    int width = 1024, height = 768;   // the video's size
    int fps = 60;                     // 60 or 30 (every second frame of the show)
    std::optional<int> seconds;       // length; else the whole show
    std::optional<std::pair<int, int>> frames;  // show frames A-B (at 60 per second)
    std::optional<std::uint32_t> seed;
    int crf = 20;
    int screenEffect = 0;
    bool hardwareEffects = false;
    int photoTimeIndex = 3;
    bool photoRandom = false;
    int fadeOutMs = 2000;             // the song fades out over the end of the video
};

struct ExportProgress {
    int framesDone = 0;
    int framesTotal = 0;              // an estimate while the whole show is exported
    double elapsedSeconds = 0;        // wall time so far
    double videoSeconds = 0;          // video time written so far
};

struct ExportResult {
    bool ok = false;
    bool cancelled = false;
    std::string error;
    int frames = 0;
    double seconds = 0;
    double wallSeconds = 0;           // the whole export
    double renderSeconds = 0;         // time in the engine
    double encodeSeconds = 0;         // time the writer's encoder was busy (overlaps rendering)
    double convertSeconds = 0;        // colour conversion on the rendering thread
    double waitSeconds = 0;           // the rendering thread waiting for the encoder
};

// The size the show is rendered at for a video size: the design size itself, else the design
// size of the closest proportions (1366×768 for 16:9).
std::pair<int, int> renderSizeFor(int width, int height);

// Where a video goes unless the user chooses: the user's videos folder (XDG_VIDEOS_DIR, else
// ~/Videos), named after the album. Never beside the album: the screensaver page lists that folder.
std::filesystem::path userVideosDir();
std::filesystem::path defaultExportTarget(const std::filesystem::path& album, const std::filesystem::path& videosDir);

// The lengths the export window offers: its text and the seconds (0 = the whole show).
struct ExportLength {
    const char* text;
    int seconds;
};
inline constexpr ExportLength kExportLengths[] = {
    {"整个相册", 0}, {"30 秒", 30}, {"1 分钟", 60}, {"3 分钟", 180}, {"5 分钟", 300}, {"10 分钟", 600}};

// The longest whole show an export follows before it stops anyway (frames at 60 per second).
inline constexpr int kMaxExportShowFrames = 60 * 60 * 30;

ExportResult exportShow(const ExportOptions& options, VideoWriter& writer, SongSource* song,
                        const std::function<void(const ExportProgress&)>& progress = {},
                        const std::atomic<bool>* cancel = nullptr);

// Gain (0–1) of the song at sample `index` of `total` with a fade over the last `fadeSamples`.
double fadeGain(std::int64_t index, std::int64_t total, std::int64_t fadeSamples);

// "  42% 1234/2940 frames  2.3x  0:41 left" for a terminal progress line.
std::string progressLine(const ExportProgress& p);

}  // namespace kalimo
