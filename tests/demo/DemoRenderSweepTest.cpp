// The demo album rendered headless at every output size, with a fixed and with the album's own
// (shuffled) transitions and the hardware effects on and off: no run fails, and the same seed gives
// the same frames. Frames 1–900 reach the first screen's hand-over to its slide pages and their
// first page.

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace kalimo::test {
namespace {

namespace fs = std::filesystem;

fs::path demoAlbum() { return fs::path(KALIMO_BIN).parent_path() / "Data" / "屏保相册" / "演示相册.sc_"; }

struct SweepCase {
    const char* size;
    int transition;     // 0 = the album's lists
    int screenEffect;
    bool alpha;
    const char* digest;  // pinned: a change that alters the frames fails here, even the same way everywhere
};

void PrintTo(const SweepCase& c, std::ostream* os) {
    *os << c.size << " transition " << c.transition << " effect " << c.screenEffect << (c.alpha ? " alpha" : " keyed");
}

std::string describe(const ::testing::TestParamInfo<SweepCase>& info) {
    std::string name = std::string("s") + info.param.size + "_t" + std::to_string(info.param.transition) + "_e" +
                       std::to_string(info.param.screenEffect) + (info.param.alpha ? "_alpha" : "_keyed");
    for (char& c : name)
        if (c == 'x') c = '_';
    return name;
}

class DemoRenderSweep : public ::testing::TestWithParam<SweepCase> {};

TEST_P(DemoRenderSweep, SameSeedSameFrames) {
    ASSERT_TRUE(fs::exists(demoAlbum())) << demoAlbum();
    const SweepCase& c = GetParam();
    TempDir temp;
    std::vector<std::string> args{"render",   demoAlbum().string(), "--digest", "--seed", "5", "--frames",
                                  "1-900",    "--step",              "3",        "--size", c.size,
                                  "--transition", std::to_string(c.transition), "--effect",
                                  std::to_string(c.screenEffect)};
    if (c.alpha) args.push_back("--alpha");
    const std::vector<std::string> env{"KALIMO_HOME=" + temp.path().string()};
    const RunResult a = runProgram(KALIMO_TOOL_BIN, args, env);
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_NE(a.out.find("of 300 frames (900 drawn)"), std::string::npos) << a.out;
    EXPECT_NE(a.out.find(std::string("digest ") + c.digest + " "), std::string::npos)
        << a.out << "frames differ from the pinned ones; if the change is meant to alter them, pin the new digest";
    const RunResult b = runProgram(KALIMO_TOOL_BIN, args, env);
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_EQ(a.out, b.out);
    EXPECT_TRUE(fs::is_empty(temp.path()));   // a digest run writes nothing
}

INSTANTIATE_TEST_SUITE_P(Sizes, DemoRenderSweep,
                         ::testing::Values(SweepCase{"1024x768", 0, 1, false, "c80435c837ad9810"},
                                           SweepCase{"1024x768", 11, 3, true, "7c1c62ecc44ccd80"},
                                           SweepCase{"1366x768", 0, 7, true, "a174105d05d96e0e"},
                                           SweepCase{"1366x768", 7, 0, false, "db5e7ffbecf61aeb"},
                                           SweepCase{"1280x800", 0, 16, false, "7e37eb720ab7e5c0"},
                                           SweepCase{"1280x800", 16, 9, true, "c661a037f10286b0"}),
                         describe);

TEST(DemoRenderSweepTool, DigestNeedsNoFolderAndTakesNoOutput) {
    TempDir temp;
    const std::vector<std::string> env{"KALIMO_HOME=" + temp.path().string()};
    const RunResult both = runProgram(KALIMO_TOOL_BIN,
                                      {"render", demoAlbum().string(), "--digest", "--out", (temp / "o").string()}, env);
    EXPECT_NE(both.status, 0);
    const RunResult bad = runProgram(KALIMO_TOOL_BIN, {"render", demoAlbum().string(), "--digest", "--transition", "17"}, env);
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.err.find("--transition"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace kalimo::test
