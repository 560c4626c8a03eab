// kalimo-tool render: headless frames of an album, repeatable with a seed.
#include "player/LoaderFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace kalimo::test {
namespace {

namespace fs = std::filesystem;

// One screen with a background, a moving cartoon and two photo cards that fly in, then its slides.
Bytes showAlbum() {
    AlbumRecipe s;
    s.script =
        "[CONFIG]\r\nSCREEN_COUNT=2\r\nBG_COUNT=1\r\nANIMATION_COUNT=1\r\nSLIDE_H_COUNT=1\r\n"
        "TRANS_EFFECT_SCREEN=1,2,3\r\nTRANS_EFFECT_SCREEN_SLIDER=4,5\r\nTRANS_EFFECT_SLIDER=6,7\r\n"
        "[SLIDE_H_1]\r\nBG=1\r\nFRAME_POS=112,84,800,600\r\n"
        "[SCREEN_1]\r\nBG=1\r\nFRAME_COUNT=400\r\nPHOTO_COUNT=2\r\nSMALL_COUNT=2\r\n"
        "CARTOON_1=1\r\nCARTOON_1_POS=0,0,32,32\r\nCARTOON_1_PATH=0,300,30,0,900,300,0,0\r\n"
        "1_SIZE=0,0,300,225\r\n1_PATH=-300,100,40,0,100,100,0,0\r\n1_FLOAT=1,1,30,5\r\n"
        "2_SIZE=0,0,300,225\r\n2_PATH=1100,400,-40,0,600,400,0,0\r\n2_TRANS=1\r\n2_START_FRAME=20\r\n" +
        screens(1, "BG=1\r\nFRAME_COUNT=400\r\nPHOTO_COUNT=2\r\nSMALL_COUNT=1\r\n1_SIZE=0,0,400,300\r\n", 2);
    s.backgrounds = {solidJpeg(1366, 800, 40, 90, 160)};
    s.animations = {solidJpeg(64, 64, 250, 200, 0)};
    s.photoScales = {0, 0, 0, 0};
    s.photos = {solidJpeg(1024, 768, 220, 40, 40), solidJpeg(1024, 768, 40, 220, 40),
                solidJpeg(1024, 768, 240, 240, 60), solidJpeg(1024, 768, 200, 200, 200)};
    return buildAlbum(s);
}

struct RenderFixture {
    TempDir temp;
    fs::path album = temp / "show.sc_";
    RenderFixture() { writeFileAtomic(album, showAlbum()); }

    RunResult render(const std::vector<std::string>& extra, const fs::path& out) {
        std::vector<std::string> args{"render", album.string(), "--out", out.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return runProgram(KALIMO_TOOL_BIN, args, {"KALIMO_HOME=" + temp.path().string()});
    }
};

std::set<std::string> filesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

TEST(RenderToolTest, SameSeedGivesTheSameFrames) {
    RenderFixture f;
    const std::vector<std::string> args{"--frames", "1-301", "--step", "100", "--seed", "7", "--effect", "3", "--alpha"};
    RunResult a = f.render(args, f.temp / "a");
    ASSERT_EQ(a.status, 0) << a.err;
    RunResult b = f.render(args, f.temp / "b");
    ASSERT_EQ(b.status, 0) << b.err;
    const std::set<std::string> expected{"frame_000001.png", "frame_000101.png", "frame_000201.png", "frame_000301.png"};
    EXPECT_EQ(filesIn(f.temp / "a"), expected);
    for (const std::string& name : expected)
        EXPECT_EQ(readBytes(f.temp / "a" / name), readBytes(f.temp / "b" / name)) << name;
    // The show moves: frames differ from each other.
    EXPECT_NE(readBytes(f.temp / "a" / "frame_000001.png"), readBytes(f.temp / "a" / "frame_000101.png"));
    // Nothing is left in the program directory.
    for (const auto& e : fs::directory_iterator(f.temp.path()))
        EXPECT_TRUE(e.is_directory() || e.path().filename() == "show.sc_") << e.path();
}

TEST(RenderToolTest, WritesExactlyTheFramesOfTheRange) {
    RenderFixture f;
    RunResult r = f.render({"--frames", "5-7", "--size", "1366x768", "--seed", "1"}, f.temp / "out");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(filesIn(f.temp / "out"),
              (std::set<std::string>{"frame_000005.png", "frame_000006.png", "frame_000007.png"}));
    const Bytes png = readBytes(f.temp / "out" / "frame_000006.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png[1], 'P');
    // Width and height from the PNG header (big-endian at 16 and 20).
    auto be32 = [&](std::size_t at) { return (png[at] << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3]; };
    EXPECT_EQ(be32(16), 1366);
    EXPECT_EQ(be32(20), 768);
}

TEST(RenderToolTest, BrokenAlbumsAndBadArgumentsFailWithAReason) {
    RenderFixture f;
    Bytes broken = readBytes(f.album);
    broken[200] ^= 0xFF;  // header check
    writeBytes(f.temp / "broken.sc_", broken);
    RunResult r = runProgram(KALIMO_TOOL_BIN, {"render", (f.temp / "broken.sc_").string(), "--out", (f.temp / "o").string()},
                             {"KALIMO_HOME=" + f.temp.path().string()});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("broken.sc_"), std::string::npos) << r.err;
    EXPECT_TRUE(!fs::exists(f.temp / "o") || fs::is_empty(f.temp / "o"));

    RunResult missing = runProgram(KALIMO_TOOL_BIN, {"render", (f.temp / "none.sc_").string(), "--out", (f.temp / "o").string()});
    EXPECT_NE(missing.status, 0);
    EXPECT_FALSE(missing.err.empty());

    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--size", "800x600"}, {"--frames", "9-3"}, {"--frames", "0-3"}, {"--step", "0"}, {"--seed", "x"}, {"--bogus"}}) {
        RunResult b = f.render(bad, f.temp / "bad");
        EXPECT_EQ(b.status, 2) << bad[0];
        EXPECT_FALSE(b.err.empty()) << bad[0];
    }
    RunResult noOut = runProgram(KALIMO_TOOL_BIN, {"render", f.album.string()});
    EXPECT_NE(noOut.status, 0);
}

}  // namespace
}  // namespace kalimo::test
