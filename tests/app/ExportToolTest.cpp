// kalimo-tool export: the video file is read back with FFmpeg's own libraries.
#include "player/LoaderFixture.h"
#include "platform/video/FfmpegVideoWriter.h"
#include "platform/video/Rgb565ToYuv.h"
#include "saver/Mp3Fixtures.h"
#include "support/TempDir.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace kalimo::test {
namespace {

namespace fs = std::filesystem;

Bytes exportAlbum() {
    AlbumRecipe s;
    s.script =
        "[CONFIG]\r\nSCREEN_COUNT=1\r\nBG_COUNT=1\r\nANIMATION_COUNT=1\r\n"
        "[SCREEN_1]\r\nBG=1\r\nFRAME_COUNT=240\r\nPHOTO_COUNT=1\r\nSMALL_COUNT=1\r\n"
        "CARTOON_1=1\r\nCARTOON_1_POS=0,0,64,64\r\nCARTOON_1_PATH=0,300,60,0,900,300,0,0\r\n"
        "1_SIZE=0,0,400,300\r\n1_PATH=-300,100,40,0,300,200,0,0\r\n";
    s.backgrounds = {solidJpeg(1366, 800, 40, 90, 160)};
    s.animations = {solidJpeg(64, 64, 250, 200, 0)};
    s.photoScales = {0};
    s.photos = {solidJpeg(1024, 768, 220, 40, 40)};
    return buildAlbum(s);
}

struct VideoInfo {
    int streams = 0;
    std::string videoCodec, audioCodec;
    int width = 0, height = 0;
    int videoFrames = 0;
    double seconds = 0;
    double audioRms = 0;
    std::vector<std::uint8_t> rgbFrame;  // the decoded frame asked for, RGB24
};

// Decodes every video frame (keeping frame `keep`, counted from 1, as RGB) and the audio's loudness.
VideoInfo readVideo(const fs::path& file, int keep) {
    VideoInfo info;
    AVFormatContext* in = nullptr;
    if (avformat_open_input(&in, file.c_str(), nullptr, nullptr) < 0) return info;
    avformat_find_stream_info(in, nullptr);
    info.streams = int(in->nb_streams);
    info.seconds = in->duration > 0 ? double(in->duration) / AV_TIME_BASE : 0;
    std::vector<AVCodecContext*> decoders(in->nb_streams, nullptr);
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        const AVCodecParameters* par = in->streams[i]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            info.videoCodec = avcodec_get_name(par->codec_id);
            info.width = par->width;
            info.height = par->height;
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            info.audioCodec = avcodec_get_name(par->codec_id);
        }
        if (!codec) continue;
        decoders[i] = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoders[i], par);
        avcodec_open2(decoders[i], codec, nullptr);
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    double sumSquares = 0;
    long long samples = 0;
    auto drain = [&](unsigned stream) {
        AVCodecContext* d = decoders[stream];
        while (avcodec_receive_frame(d, frame) >= 0) {
            if (d->codec_type == AVMEDIA_TYPE_VIDEO) {
                if (++info.videoFrames == keep) {
                    info.rgbFrame.resize(std::size_t(frame->width) * frame->height * 3);
                    SwsContext* sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format),
                                                     frame->width, frame->height, AV_PIX_FMT_RGB24, SWS_POINT,
                                                     nullptr, nullptr, nullptr);
                    std::uint8_t* dst[1] = {info.rgbFrame.data()};
                    const int stride[1] = {frame->width * 3};
                    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
                    sws_freeContext(sws);
                }
            } else if (d->sample_fmt == AV_SAMPLE_FMT_FLTP) {
                for (int i = 0; i < frame->nb_samples; ++i) {
                    const float v = reinterpret_cast<const float*>(frame->data[0])[i];
                    sumSquares += double(v) * v;
                    ++samples;
                }
            }
        }
    };
    while (av_read_frame(in, packet) >= 0) {
        const unsigned s = unsigned(packet->stream_index);
        if (s < decoders.size() && decoders[s] && avcodec_send_packet(decoders[s], packet) >= 0) drain(s);
        av_packet_unref(packet);
    }
    for (unsigned s = 0; s < decoders.size(); ++s)
        if (decoders[s]) {
            avcodec_send_packet(decoders[s], nullptr);
            drain(s);
            avcodec_free_context(&decoders[s]);
        }
    info.audioRms = samples ? std::sqrt(sumSquares / double(samples)) : 0;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avformat_close_input(&in);
    return info;
}

double psnr(const std::vector<std::uint8_t>& rgb, const QImage& reference) {
    const QImage ref = reference.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int y = 0; y < ref.height(); ++y) {
        const std::uint8_t* a = ref.constScanLine(y);
        const std::uint8_t* b = rgb.data() + std::size_t(y) * ref.width() * 3;
        for (int x = 0; x < ref.width() * 3; ++x) sum += double(a[x] - b[x]) * (a[x] - b[x]);
    }
    const double mse = sum / (double(ref.width()) * ref.height() * 3);
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

struct ExportFixture {
    TempDir temp;
    fs::path album = temp / "show.sc_";
    ExportFixture() { writeFileAtomic(album, exportAlbum()); }
    RunResult tool(std::vector<std::string> args) {
        return runProgram(KALIMO_TOOL_BIN, args, {"KALIMO_HOME=" + temp.path().string()});
    }
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(temp.path()))
            if (e.path().filename().string().find(".part") != std::string::npos) names.push_back(e.path().filename());
        return names;
    }
};

TEST(ExportToolTest, ThreeSecondsWithSongReadBack) {
    ExportFixture f;
    const fs::path song = makeMp3(f.temp.path(), "song.mp3", {});
    const fs::path video = f.temp / "show.mp4";
    RunResult r = f.tool({"export", f.album.string(), "--out", video.string(), "--seconds", "3", "--seed", "5",
                          "--music", song.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    RunResult png = f.tool({"render", f.album.string(), "--out", (f.temp / "png").string(), "--frames", "90-90",
                            "--seed", "5"});
    ASSERT_EQ(png.status, 0) << png.err;

    const VideoInfo info = readVideo(video, 90);
    EXPECT_EQ(info.streams, 2);
    EXPECT_EQ(info.videoCodec, "h264");
    EXPECT_EQ(info.audioCodec, "aac");
    EXPECT_EQ(info.width, 1024);
    EXPECT_EQ(info.height, 768);
    EXPECT_NEAR(info.videoFrames, 180, 1);
    EXPECT_NEAR(info.seconds, 3.0, 0.1);
    EXPECT_GT(info.audioRms, 0.01) << "the song is silent in the video";
    const QImage reference((f.temp / "png" / "frame_000090.png").c_str());
    ASSERT_FALSE(reference.isNull());
    ASSERT_EQ(info.rgbFrame.size(), std::size_t(1024) * 768 * 3);
    EXPECT_GT(psnr(info.rgbFrame, reference), 35.0);
    EXPECT_TRUE(f.leftovers().empty());
}

TEST(ExportToolTest, WideVideoGetsTheShowWithBlackBars) {
    ExportFixture f;
    const fs::path video = f.temp / "wide.mp4";
    RunResult r = f.tool({"export", f.album.string(), "--out", video.string(), "--frames", "1-30", "--size",
                          "1920x1080", "--fps", "30", "--no-music"});
    ASSERT_EQ(r.status, 0) << r.err;
    const VideoInfo info = readVideo(video, 1);
    EXPECT_EQ(info.streams, 1);
    EXPECT_EQ(info.width, 1920);
    EXPECT_EQ(info.height, 1080);
    EXPECT_NEAR(info.videoFrames, 15, 1);
}

TEST(ExportToolTest, FailuresLeaveNothingBehind) {
    ExportFixture f;
    const fs::path video = f.temp / "out.mp4";
    // A damaged album: one line with the reason, status 1, no file.
    Bytes bytes = exportAlbum();
    bytes[bytes.size() / 2] ^= 0x5A;
    writeFileAtomic(f.temp / "bad.sc_", bytes);
    RunResult bad = f.tool({"export", (f.temp / "bad.sc_").string(), "--out", video.string(), "--seconds", "1"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("bad.sc_"), std::string::npos) << bad.err;
    EXPECT_FALSE(fs::exists(video));
    // A folder that does not exist.
    RunResult nowhere = f.tool({"export", f.album.string(), "--out", (f.temp / "no" / "x.mp4").string()});
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_NE(nowhere.err.find("cannot write"), std::string::npos) << nowhere.err;
    EXPECT_TRUE(f.leftovers().empty());
}

TEST(ExportToolTest, NoWaitOnAPipeAndNoVideoOverAFolderOrDevice) {
    ExportFixture f;
    ASSERT_EQ(::mkfifo((f.temp / "song.mp3").c_str(), 0600), 0);
    fs::create_directory(f.temp / "folder.mp4");
    const bool device = ::mknod((f.temp / "disk").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    if (device) fs::create_symlink(f.temp / "disk", f.temp / "to-disk.mp4");
    struct Case {
        std::vector<std::string> extra;
        const char* out;
        const char* says;
    };
    std::vector<Case> cases = {
        {{"--music", (f.temp / "song.mp3").string()}, "a.mp4", "not a regular file"},
        {{"--no-music"}, "folder.mp4", "is a folder"},
    };
    if (device) cases.insert(cases.end(), {{{"--no-music"}, "disk", "is a device"}, {{"--no-music"}, "to-disk.mp4", "link to a device"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        const fs::path out = f.temp / c.out;
        const auto before = fs::symlink_status(out).type();
        // The whole show, no --seconds: a refusal must come before any frame is rendered.
        std::vector<std::string> args = {"20", KALIMO_TOOL_BIN, "export", f.album.string(), "--out", out.string()};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const RunResult r = runProgram("/usr/bin/timeout", args, {"KALIMO_HOME=" + f.temp.path().string()});
        EXPECT_EQ(r.status, 1) << "(124: it blocked) " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("frames"), std::string::npos) << "rendering began: " << r.err;
        EXPECT_EQ(fs::symlink_status(out).type(), before);
    }
    if (device) {
        EXPECT_TRUE(fs::is_character_file(f.temp / "disk"));
    }
    EXPECT_TRUE(f.leftovers().empty());
}

TEST(ExportToolTest, PartFilesOfKilledExportsGoWithTheNextExport) {
    ExportFixture f;
    // An export killed mid-way, as a process id that no process can have. An ended child's id would
    // not do: many machines have only 32768 ids, and with the tests' many threads one is soon reused.
    long dead = 4194304;
    if (std::FILE* limit = std::fopen("/proc/sys/kernel/pid_max", "r")) {
        if (std::fscanf(limit, "%ld", &dead) != 1) dead = 4194304;
        std::fclose(limit);
    }
    ++dead;
    const fs::path killed = f.temp / (".x.mp4.part-" + std::to_string(dead));
    const fs::path running = f.temp / (".x.mp4.part-" + std::to_string(::getpid()));
    writeText(killed, "half a video");
    writeText(running, "another export still writing");
    const RunResult r = f.tool({"export", f.album.string(), "--out", (f.temp / "x.mp4").string(), "--seconds", "1",
                                "--fps", "30", "--no-music"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::is_regular_file(f.temp / "x.mp4"));
}

TEST(ExportToolTest, AbortedWriterRemovesItsTemporaryAndKeepsTheOldFile) {
    TempDir temp;
    const fs::path target = temp / "keep.mp4";
    writeFileAtomic(target, std::string_view("the user's older video"));
    platform::FfmpegVideoWriter writer;
    VideoFormat format;
    std::string error;
    ASSERT_TRUE(writer.open(target, format, error)) << error;
    std::vector<std::uint16_t> pixels(1024 * 768, 0xF800);
    ASSERT_TRUE(writer.addFrame(pixels.data(), 1024, 768, 2048, error)) << error;
    writer.abort();
    EXPECT_EQ(readText(target), "the user's older video");
    int files = 0;
    for (const auto& e : fs::directory_iterator(temp.path())) (void)e, ++files;
    EXPECT_EQ(files, 1);
}

// The exporter's own 5-6-5 conversion against libswscale's BT.601 conversion of the same colours
// widened to 8 bits (as the PNG of a render shows them). Each 2×2 block has one colour, so any
// chroma siting agrees; an odd size exercises the last column and row.
TEST(ExportToolTest, ColourConversionAgreesWithSwscale) {
    for (auto [w, h] : {std::pair{38, 22}, {37, 21}}) {
        std::mt19937 rng{unsigned(w)};
        std::vector<std::uint16_t> px(std::size_t(w) * h);
        for (int y = 0; y < h; y += 2)
            for (int x = 0; x < w; x += 2) {
                // White and black at the ends of the range, random colours between.
                const bool first = x == 0 && y == 0, last = x + 2 >= w && y + 2 >= h;
                const auto c = first ? std::uint16_t(0xFFFF) : last ? std::uint16_t(0) : std::uint16_t(rng());
                for (int dy = 0; dy < 2 && y + dy < h; ++dy)
                    for (int dx = 0; dx < 2 && x + dx < w; ++dx) px[std::size_t(y + dy) * w + x + dx] = c;
            }
        std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3);
        for (std::size_t i = 0; i < px.size(); ++i) {
            const unsigned p = px[i], r = p >> 11, g = (p >> 5) & 63, b = p & 31;
            rgb[i * 3] = std::uint8_t(r << 3 | r >> 2);
            rgb[i * 3 + 1] = std::uint8_t(g << 2 | g >> 4);
            rgb[i * 3 + 2] = std::uint8_t(b << 3 | b >> 2);
        }
        const int cw = (w + 1) / 2, ch = (h + 1) / 2;
        std::vector<std::uint8_t> y1(std::size_t(w) * h), u1(std::size_t(cw) * ch), v1(u1.size());
        std::vector<std::uint8_t> y2(y1.size()), u2(u1.size()), v2(u1.size());
        platform::rgb565ToYuv420(px.data(), w, h, w * 2, y1.data(), w, u1.data(), cw, v1.data(), cw);
        SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_RGB24, w, h, AV_PIX_FMT_YUV420P,
                                         SWS_POINT | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        ASSERT_NE(sws, nullptr);
        const std::uint8_t* src[1] = {rgb.data()};
        const int srcStride[1] = {w * 3};
        std::uint8_t* dst[3] = {y2.data(), u2.data(), v2.data()};
        const int dstStride[3] = {w, cw, cw};
        sws_scale(sws, src, srcStride, 0, h, dst, dstStride);
        sws_freeContext(sws);
        EXPECT_EQ(y1[0], 235);
        EXPECT_EQ(y1.back(), 16);
        for (std::size_t i = 0; i < y1.size(); ++i) ASSERT_NEAR(y1[i], y2[i], 1) << w << "x" << h << " luma " << i;
        // libswscale's samples for a half block at an odd edge are its own; there the black block
        // must simply stay neutral.
        for (int cy = 0; cy < h / 2; ++cy)
            for (int cx = 0; cx < w / 2; ++cx) {
                const std::size_t i = std::size_t(cy) * cw + cx;
                ASSERT_NEAR(u1[i], u2[i], 2) << w << "x" << h << " u " << cx << "," << cy;
                ASSERT_NEAR(v1[i], v2[i], 2) << w << "x" << h << " v " << cx << "," << cy;
            }
        EXPECT_EQ(u1.back(), 128);
        EXPECT_EQ(v1.back(), 128);
    }
}

}  // namespace
}  // namespace kalimo::test
