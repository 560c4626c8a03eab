// kalimo-tool music play: real songs through the music worker and the audio service.

#include "saver/Mp3Fixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>

namespace kalimo {
namespace {
using test::TempDir;

TEST(MusicTool, PlaysTheListOnceWithTitlesAndPositions) {
    TempDir dir;
    auto a = test::makeMp3(dir.path(), "first.mp3", {.seconds = 1.2, .title = "Morning  Song", .artist = "Band"});
    auto b = test::makeMp3(dir.path(), "second.mp3", {.seconds = 1.2});
    auto r = test::runProgram(KALIMO_TOOL_BIN, {"music", "play", a.string(), b.string()}, {"SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(r.status, 0) << r.err;
    auto first = r.out.find("> Morning Song - Band  [0:01]");
    auto second = r.out.find("> second  [0:01]");
    EXPECT_NE(first, std::string::npos) << r.out;
    EXPECT_NE(second, std::string::npos) << r.out;
    EXPECT_LT(first, second) << r.out;
    EXPECT_NE(r.out.find("  0:01 / 0:01"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - 5), "done\n") << r.out;
    // Each song once: the first does not come round again.
    EXPECT_EQ(r.out.find("> Morning Song", first + 1), std::string::npos) << r.out;

    r = test::runProgram(KALIMO_TOOL_BIN, {"music", "play", "--random", (dir / "missing.mp3").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no such song"), std::string::npos) << r.err;
}

std::string noise(std::size_t n, std::uint32_t seed) {
    std::string out(n, '\0');
    for (char& c : out) {
        seed = seed * 1103515245u + 12345u;
        c = char(seed >> 16);
    }
    return out;
}

// Files that hold no song, under a song's name: the command fails with the reason, never "done"
// with status 0 after hearing nothing.
TEST(MusicTool, NothingPlayableFailsWithTheReason) {
    TempDir dir;
    const auto song = test::makeMp3(dir.path(), "song.mp3", {.seconds = 1.0, .lameHeader = false});
    const std::string songBytes = test::readText(song);
    std::string wav = std::string("RIFF") + std::string("\x24\xB1\x02\x00", 4) + "WAVEfmt " +
                      std::string("\x10\0\0\0\x01\0\x02\0\x44\xAC\0\0\x10\xB1\x02\0\x04\0\x10\0", 20) + "data" +
                      std::string("\x00\xB1\x02\x00", 4);
    for (int i = 0; i < 44100; ++i) {
        const auto v = std::int16_t(12000 * ((i / 50) % 2 ? 1 : -1) + (i % 7) * 300);
        for (int ch = 0; ch < 2; ++ch) wav += std::string(reinterpret_cast<const char*>(&v), 2);
    }
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;  // part of the message
    };
    const Case cases[] = {
        {"empty.mp3", "", "empty"},
        {"garbage.mp3", noise(200000, 7), ""},
        {"text.mp3", std::string(5000, 'x') + "\nsome words, not a song\n", ""},
        {"wave.mp3", wav, ""},
        {"tag.mp3", std::string("ID3\x04\x00\x00\x7F\x7F\x7F\x7F", 10) + noise(4000, 3), "ID3 tag"},
        {"frame.mp3", songBytes.substr(0, 1500) + noise(600000, 11), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeText(dir / c.name, c.bytes);
        auto r = test::runProgram(KALIMO_TOOL_BIN, {"music", "play", (dir / c.name).string()}, {"SDL_AUDIODRIVER=dummy"});
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.err.find("cannot play " + (dir / c.name).string() + ": "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("nothing could be played"), std::string::npos) << r.err;
    }
}

// Something that exists but is no file is not "no such song".
TEST(MusicTool, APipeFolderOrDeviceSaysWhatItIs) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe.mp3").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.mp3");
    std::filesystem::create_symlink("/dev/zero", dir / "device.mp3");
    for (const char* name : {"pipe.mp3", "folder.mp3", "device.mp3"}) {
        SCOPED_TRACE(name);
        auto r = test::runProgram(KALIMO_TOOL_BIN, {"music", "play", (dir / name).string()}, {"SDL_AUDIODRIVER=dummy"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("no such song"), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace kalimo
