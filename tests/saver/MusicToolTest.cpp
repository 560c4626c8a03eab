// kalimo-tool music play: real songs through the music worker and the audio service.

#include "saver/Mp3Fixtures.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no such song"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kalimo
