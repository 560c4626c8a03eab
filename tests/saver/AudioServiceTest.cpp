// The Linux audio service: exact lengths, background ranged play, pause, volume, and silent
// failure on files that are not MP3.

#include "platform/audio/SdlMpg123Audio.h"
#include "saver/Mp3Fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace kalimo {
namespace {
using namespace std::chrono_literals;
using test::makeMp3;
using test::TempDir;
using test::ToneOptions;

struct LengthCase {
    const char* name;
    ToneOptions tone;
    std::uint32_t minMs, maxMs;
};

TEST(AudioService, LengthIsExactWhereTheFileSaysSo) {
    TempDir dir;
    const LengthCase cases[] = {
        // The LAME header carries encoder delay and padding: the length is sample-exact.
        {"lame-header.mp3", {.seconds = 3.0}, 3000, 3000},
        {"mono-22k.mp3", {.seconds = 1.0, .rate = 22050, .channels = 1}, 1000, 1000},
        // Without it the frames are counted: whole frames, a little longer than the tone.
        {"no-header.mp3", {.seconds = 3.0, .lameHeader = false}, 3000, 3080},
        {"tagged.mp3", {.seconds = 1.5, .title = "T", .artist = "A"}, 1500, 1500},
    };
    auto audio = platform::makeSystemAudio();
    for (const auto& c : cases) {
        auto file = makeMp3(dir.path(), c.name, c.tone);
        std::uint32_t measured = audio->measureLengthMs(file);
        EXPECT_GE(measured, c.minMs) << c.name;
        EXPECT_LE(measured, c.maxMs) << c.name;
        ASSERT_TRUE(audio->open(file)) << c.name << ": " << audio->lastError();
        EXPECT_EQ(audio->lengthMs(), measured) << c.name;
        EXPECT_EQ(audio->positionMs(), 0u) << c.name;
        audio->close();
        EXPECT_FALSE(audio->isOpen());
        EXPECT_EQ(audio->lengthMs(), 0u);
    }
}

TEST(AudioService, FilesThatAreNotMp3FailSilently) {
    TempDir dir;
    test::writeText(dir / "text.mp3", "this is a playlist, not a song\n");
    std::vector<unsigned char> noise(20000);
    unsigned state = 12345;
    for (auto& b : noise) b = (state = state * 1103515245u + 12345u) >> 24;
    test::writeBytes(dir / "noise.mp3", noise);
    test::writeText(dir / "empty.mp3", "");
    std::filesystem::create_directory(dir / "folder.mp3");

    auto audio = platform::makeSystemAudio();
    for (const char* name : {"text.mp3", "noise.mp3", "empty.mp3", "folder.mp3", "missing.mp3"}) {
        EXPECT_FALSE(audio->open(dir / name)) << name;
        EXPECT_FALSE(audio->isOpen()) << name;
        EXPECT_EQ(audio->lengthMs(), 0u) << name;
        EXPECT_EQ(audio->positionMs(), 0u) << name;
        EXPECT_FALSE(audio->play(0, 1000)) << name;
        EXPECT_EQ(audio->measureLengthMs(dir / name), 0u) << name;
        EXPECT_FALSE(audio->lastError().empty()) << name;
    }
}

TEST(AudioService, DamagedAndTruncatedSongsPlayToTheirEnd) {
    TempDir dir;
    auto good = makeMp3(dir.path(), "good.mp3", {.seconds = 1.0});
    auto bytes = test::readBytes(good);
    auto truncated = bytes;
    truncated.resize(bytes.size() / 2 + 7);  // cut inside a frame
    test::writeBytes(dir / "truncated.mp3", truncated);
    auto damaged = bytes;
    for (std::size_t i = bytes.size() / 3; i < bytes.size() / 3 + 2000 && i < bytes.size(); ++i) damaged[i] = 0xFF;
    test::writeBytes(dir / "damaged.mp3", damaged);

    auto audio = platform::makeSystemAudio();
    for (const char* name : {"truncated.mp3", "damaged.mp3"}) {
        ASSERT_TRUE(audio->open(dir / name)) << name << ": " << audio->lastError();
        std::uint32_t length = audio->lengthMs();
        EXPECT_GT(length, 100u) << name;
        EXPECT_LE(length, 1100u) << name;
        ASSERT_TRUE(audio->play(0, length));
        auto deadline = std::chrono::steady_clock::now() + 5s;
        while (audio->positionMs() < length && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(audio->positionMs(), length) << name;
        audio->close();
    }
}

TEST(AudioService, RangedPlayRunsInTheBackgroundAndPauseHoldsThePosition) {
    TempDir dir;
    auto song = makeMp3(dir.path(), "song.mp3", {.seconds = 2.0});
    auto audio = platform::makeSystemAudio();
    ASSERT_TRUE(audio->open(song)) << audio->lastError();

    auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(audio->play(500, 900));
    EXPECT_LT(std::chrono::steady_clock::now() - before, 100ms);  // returns at once
    std::this_thread::sleep_for(150ms);
    std::uint32_t p = audio->positionMs();
    EXPECT_GT(p, 500u);
    EXPECT_LE(p, 900u);
    ASSERT_TRUE(audio->pause());
    std::uint32_t held = audio->positionMs();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(audio->positionMs(), held);

    // Playing on stops at the end of the range.
    ASSERT_TRUE(audio->play(held, 900));
    std::this_thread::sleep_for(700ms);
    EXPECT_EQ(audio->positionMs(), 900u);

    // A range that starts at or past the end plays nothing and sits at its start.
    ASSERT_TRUE(audio->play(5000, 6000));
    EXPECT_EQ(audio->positionMs(), audio->lengthMs());
}

// Reads what SDL's disk driver wrote: 16-bit stereo samples at the song's rate, in real time.
std::vector<int> blockPeaks(const std::filesystem::path& raw, std::size_t blockFrames) {
    auto bytes = test::readBytes(raw);
    std::vector<int> peaks;
    std::size_t frameBytes = 4;
    for (std::size_t at = 0; at + blockFrames * frameBytes <= bytes.size(); at += blockFrames * frameBytes) {
        int peak = 0;
        for (std::size_t i = at; i < at + blockFrames * frameBytes; i += 2) {
            int v = std::int16_t(bytes[i] | (bytes[i + 1] << 8));
            peak = std::max(peak, std::abs(v));
        }
        peaks.push_back(peak);
    }
    return peaks;
}

TEST(AudioService, VolumeScalesAndPauseSilencesWhatIsPlayed) {
    TempDir dir;
    auto song = makeMp3(dir.path(), "tone.mp3", {.seconds = 3.0, .amplitude = 0.8});
    auto raw = dir / "out.raw";
    // The driver is chosen when the device opens; nothing else plays in this test.
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    {
        auto audio = platform::makeSystemAudio();
        ASSERT_TRUE(audio->open(song)) << audio->lastError();
        audio->setVolume(1000);
        ASSERT_TRUE(audio->play(0, audio->lengthMs()));
        std::this_thread::sleep_for(400ms);
        audio->setVolume(250);
        std::this_thread::sleep_for(400ms);
        audio->pause();
        std::this_thread::sleep_for(400ms);
        audio->close();
    }
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);

    auto peaks = blockPeaks(raw, 1024);
    ASSERT_GE(peaks.size(), 20u);
    int loud = *std::max_element(peaks.begin(), peaks.end());
    EXPECT_GT(loud, 20000);
    // Time order: full-volume blocks, then quarter-volume blocks, then silence.
    int phase = 0, full = 0, quarter = 0, silent = 0;
    for (int p : peaks) {
        bool isFull = p > loud * 9 / 10, isQuarter = p > loud * 2 / 10 && p < loud * 3 / 10, isSilent = p == 0;
        if (isFull) {
            EXPECT_EQ(phase, 0) << "full volume after the change";
            ++full;
        } else if (isQuarter) {
            EXPECT_LE(phase, 1) << "sound while paused";
            phase = 1;
            ++quarter;
        } else if (isSilent && phase >= 1) {
            phase = 2;
            ++silent;
        } else if (!isSilent) {
            // One block may straddle a change.
        }
    }
    EXPECT_GE(full, 4);
    EXPECT_GE(quarter, 4);
    EXPECT_GE(silent, 4);
}

}  // namespace
}  // namespace kalimo
