// The export's own rules, with a recording writer in place of the video file.
#include "tools/ExportJob.h"
#include "tools/VideoExport.h"

#include "player/LoaderFixture.h"
#include "support/TempDir.h"
#include "tests/support/Application.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace kalimo::test {
namespace {

namespace fs = std::filesystem;

class RecordingWriter final : public VideoWriter {
public:
    VideoFormat format;
    int frames = 0;
    std::vector<std::int16_t> audio;  // every channel interleaved
    bool finished = false, aborted = false;
    bool open(const fs::path&, const VideoFormat& f, std::string&) override {
        format = f;
        return true;
    }
    bool addFrame(const std::uint16_t*, int w, int h, std::ptrdiff_t, std::string&) override {
        EXPECT_EQ(w, expectW);
        EXPECT_EQ(h, expectH);
        ++frames;
        return true;
    }
    bool addAudio(const std::int16_t* s, int n, std::string&) override {
        audio.insert(audio.end(), s, s + std::ptrdiff_t(n) * format.audioChannels);
        return true;
    }
    bool finish(std::string&) override { return finished = true; }
    void abort() override { aborted = true; }
    int expectW = 1024, expectH = 768;
};

// A constant tone shorter than the video: it must loop, then fade.
class ConstantSong final : public SongSource {
public:
    int lengthFrames = 1000;
    int position = 0;
    int rewinds = 0;
    int rate() const override { return 8000; }
    int channels() const override { return 2; }
    int read(std::int16_t* out, int frames) override {
        const int n = std::min(frames, lengthFrames - position);
        std::fill(out, out + std::ptrdiff_t(n) * 2, std::int16_t(10000));
        position += n;
        return n;
    }
    bool rewind() override {
        position = 0;
        ++rewinds;
        return true;
    }
};

// Two screens, each moving on through its slide pages, as every album's screens do.
Bytes tinyAlbum() {
    AlbumRecipe s;
    s.script =
        "[CONFIG]\r\nSCREEN_COUNT=2\r\nBG_COUNT=1\r\nSLIDE_H_COUNT=1\r\n"
        "[SLIDE_H_1]\r\nBG=1\r\nFRAME_POS=112,84,800,600\r\n" +
        screens(1, "BG=1\r\nFRAME_COUNT=60\r\nPHOTO_COUNT=1\r\nSMALL_COUNT=1\r\n1_SIZE=0,0,400,300\r\n", 2);
    s.backgrounds = {solidJpeg(1366, 800, 40, 90, 160)};
    s.photoScales = {0, 0};
    s.photos = {solidJpeg(1024, 768, 220, 40, 40), solidJpeg(1024, 768, 40, 220, 40)};
    return buildAlbum(s);
}

struct ExportFixture {
    TempDir temp;
    ExportOptions options;
    ExportFixture() {
        test::application<QGuiApplication>();  // fonts for captions
        options.albumPath = temp / "tiny.sc_";
        options.programDir = temp.path();
        options.target = temp / "out.mp4";
        options.seed = 3;
        writeFileAtomic(options.albumPath, tinyAlbum());
    }
};

// A video goes to the user's videos folder as the XDG user directories name it, never beside the
// album (the screensaver page lists that folder).
TEST(VideoExportTest, DefaultTargetIsTheUsersVideosFolder) {
    TempDir home;
    const fs::path config = home.path() / "config";
    fs::create_directories(config);
    {
        std::ofstream dirs(config / "user-dirs.dirs");
        dirs << "XDG_VIDEOS_DIR=\"$HOME/视频\"\n";
    }
    const char* oldHome = std::getenv("HOME");
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string savedHome = oldHome ? oldHome : "", savedConfig = oldConfig ? oldConfig : "";
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    const fs::path videos = userVideosDir();
    if (oldHome) ::setenv("HOME", savedHome.c_str(), 1);
    if (oldConfig) ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(videos, home.path() / "视频");

    EXPECT_EQ(defaultExportTarget("/data/Data/屏保相册/我的相册.sc_", "/v"), fs::path("/v/我的相册.mp4"));
    EXPECT_EQ(defaultExportTarget("", "/v"), fs::path("/v/Kalimo.mp4"));
}

TEST(VideoExportTest, RenderSizeAndFade) {
    EXPECT_EQ(renderSizeFor(1024, 768), (std::pair{1024, 768}));
    EXPECT_EQ(renderSizeFor(1280, 800), (std::pair{1280, 800}));
    EXPECT_EQ(renderSizeFor(1920, 1080), (std::pair{1366, 768}));
    EXPECT_EQ(renderSizeFor(800, 600), (std::pair{1024, 768}));
    EXPECT_DOUBLE_EQ(fadeGain(0, 100, 10), 1.0);
    EXPECT_DOUBLE_EQ(fadeGain(89, 100, 10), 1.0);
    EXPECT_DOUBLE_EQ(fadeGain(95, 100, 10), 0.5);
    EXPECT_DOUBLE_EQ(fadeGain(100, 100, 10), 0.0);
    EXPECT_DOUBLE_EQ(fadeGain(50, 100, 0), 1.0);
}

TEST(VideoExportTest, FramesSongLoopAndFadeOut) {
    ExportFixture f;
    f.options.frames = std::pair{1, 120};  // two seconds at 60 per second
    f.options.fadeOutMs = 500;
    RecordingWriter writer;
    ConstantSong song;  // 1000 frames at 8 kHz: an eighth of a second, looped
    const ExportResult r = exportShow(f.options, writer, &song);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(writer.finished);
    EXPECT_EQ(writer.frames, 120);
    ASSERT_EQ(writer.audio.size(), std::size_t(2 * 8000 * 2));  // exactly the video's length
    EXPECT_GE(song.rewinds, 15);
    EXPECT_EQ(writer.audio[0], 10000);
    EXPECT_EQ(writer.audio[2 * 8000], 10000);            // one second in: full volume
    EXPECT_NEAR(writer.audio[2 * (16000 - 2000)], 5000, 10);  // half-way through the fade
    EXPECT_LE(std::abs(writer.audio.back()), 20);        // silent at the end

    RecordingWriter half;
    f.options.fps = 30;
    ASSERT_TRUE(exportShow(f.options, half, nullptr).ok);
    EXPECT_EQ(half.frames, 60);
    EXPECT_FALSE(half.format.audio);
}

TEST(VideoExportTest, WholeShowEndsWhenItComesRound) {
    ExportFixture f;
    RecordingWriter writer;
    const ExportResult r = exportShow(f.options, writer, nullptr);
    ASSERT_TRUE(r.ok) << r.error;
    // Both screens and their slides once, not looping on to the export's limit.
    EXPECT_GE(writer.frames, 120);
    EXPECT_LT(writer.frames, 20000);
    EXPECT_EQ(r.frames, writer.frames);
}

TEST(VideoExportTest, CancelAbortsTheWriter) {
    ExportFixture f;
    f.options.frames = std::pair{1, 600};
    RecordingWriter writer;
    std::atomic<bool> cancel{false};
    int seen = 0;
    const ExportResult r = exportShow(f.options, writer, nullptr, [&](const ExportProgress& p) {
        seen = p.framesDone;
        if (p.framesDone == 10) cancel = true;
    }, &cancel);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.cancelled);
    EXPECT_TRUE(writer.aborted);
    EXPECT_FALSE(writer.finished);
    EXPECT_EQ(seen, 10);

    // A job dropped while it runs cancels and waits for its thread.
    auto owned = std::make_unique<RecordingWriter>();
    RecordingWriter* raw = owned.get();
    {
        ExportJob job(f.options, std::move(owned), nullptr);
        job.start();
    }
    (void)raw;  // destroyed with the job: reaching here without a hang is the check
}

}  // namespace
}  // namespace kalimo::test
