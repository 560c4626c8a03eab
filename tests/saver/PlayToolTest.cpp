// kalimo-tool play, end to end on the offscreen platform.
#include "tests/saver/ShowFixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>

namespace kalimo {
namespace {

namespace fs = std::filesystem;

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        names.insert(e.path().filename().string());
    }
    return names;
}

TEST(PlayToolTest, PlaysAnAlbumAndLeavesNothingBehind) {
    test::TempDir home;
    AppContext ctx;
    test::makeProgramDir(ctx, home, "MUSIC=1\r\nALBUM_MUSIC=1\r\n");
    const fs::path album = ctx.albumDir / "相册.sc_";
    test::writeBytes(album, test::buildAlbum(test::smallAlbum(/*music=*/true)));
    const auto before = namesIn(home.path());

    const auto r = test::runProgram(KALIMO_TOOL_BIN, {"play", album.string(), "--frames", "20", "--plain", "--size", "1024x768"},
                                    {"KALIMO_HOME=" + home.path().string(), "QT_QPA_PLATFORM=offscreen",
                                     "SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("frames drawn"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("fps drawn"), std::string::npos) << r.out;
    // No song, scene script, crop table, check file or clip left in the program folder.
    EXPECT_EQ(namesIn(home.path()), before);
}

TEST(PlayToolTest, AShowWithoutFlashNeverLoadsTheWebEngine) {
    // Merely loading the web engine costs a show an OpenGL context and tens of megabytes; it comes
    // only with a Flash player that may be used. The loader's own log names every library it maps.
    test::TempDir home;
    test::TempDir noRuffle;
    AppContext ctx;
    test::makeProgramDir(ctx, home, "MUSIC=0\r\n");
    const fs::path album = ctx.albumDir / "相册.sc_";
    test::writeBytes(album, test::buildAlbum(test::smallAlbum(/*music=*/false)));
    const std::vector<std::string> env = {"KALIMO_HOME=" + home.path().string(), "QT_QPA_PLATFORM=offscreen",
                                          "SDL_AUDIODRIVER=dummy", "LD_DEBUG=files"};
    for (const std::string extra : {"--plain", "--stats"}) {
        SCOPED_TRACE(extra);
        std::vector<std::string> caseEnv = env;
        caseEnv.push_back("KALIMO_RUFFLE_DIR=" + noRuffle.path().string());
        const auto r = test::runProgram(KALIMO_TOOL_BIN, {"play", album.string(), "--frames", "5", extra}, caseEnv);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.err.find("libQt6Widgets.so"), std::string::npos) << "the loader's log is missing";
        EXPECT_EQ(r.err.find("libQt6WebEngineCore.so"), std::string::npos);
        EXPECT_EQ(r.err.find("libkalimo_web.so"), std::string::npos);
    }
}

TEST(PlayToolTest, RefusesWhatItCannotPlay) {
    test::TempDir home;
    AppContext ctx;
    test::makeProgramDir(ctx, home, "MUSIC=0\r\n");
    const fs::path broken = home / "broken.sc_";
    test::writeText(broken, "not an album");
    const fs::path text = home / "notes.txt";
    test::writeText(text, "x");
    ASSERT_EQ(::mkfifo((home / "fifo.sc_").c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{"play", broken.string(), "--frames", "5", "--plain"}, 1, "did not play"},
        {{"play", text.string()}, 2, ".sc_"},
        // A file that is not there or not a file is a failed operation, not wrong use.
        {{"play", (home / "missing.sc_").string()}, 1, "no such file"},
        {{"play", (home / "fifo.sc_").string()}, 1, "not a regular file"},
        {{"play", broken.string(), "--size", "12x9"}, 2, "--size"},
        {{"play", broken.string(), "--frames", "-3"}, 2, "--frames"},
    };
    for (const auto& c : cases) {
        const auto r = test::runProgram(KALIMO_TOOL_BIN, c.args,
                                        {"KALIMO_HOME=" + home.path().string(), "QT_QPA_PLATFORM=offscreen",
                                         "SDL_AUDIODRIVER=dummy"});
        EXPECT_EQ(r.status, c.status) << c.args[1] << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

TEST(PlayToolTest, SettingsThatAreAFifoNeitherStopTheShowNorGetReplaced) {
    test::TempDir home;
    AppContext ctx;
    test::makeProgramDir(ctx, home, "MUSIC=0\r\n");
    const fs::path album = ctx.albumDir / "相册.sc_";
    test::writeBytes(album, test::buildAlbum(test::smallAlbum(/*music=*/false)));
    fs::remove(ctx.configFile);
    ASSERT_EQ(::mkfifo(ctx.configFile.c_str(), 0600), 0);
    // Under timeout(1): a show that waits on the FIFO ends with 124 instead of hanging the test.
    const auto r = test::runProgram("/usr/bin/timeout",
                                    {"60", KALIMO_TOOL_BIN, "play", album.string(), "--frames", "20", "--plain",
                                     "--size", "1024x768"},
                                    {"KALIMO_HOME=" + home.path().string(), "QT_QPA_PLATFORM=offscreen",
                                     "SDL_AUDIODRIVER=dummy"});
    EXPECT_EQ(r.status, 0) << "124: it blocked\n" << r.err;
    EXPECT_NE(r.out.find("frames drawn"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::is_fifo(ctx.configFile));
}

}  // namespace
}  // namespace kalimo
