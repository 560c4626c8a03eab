// kalimo-tool playlist: a playlist written and shown from a script through the page's own code.

#include "saver/PlaylistFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

namespace kalimo {
namespace {
using test::TempDir;

TEST(PlaylistTool, WritesAndShowsWhatThePageWould) {
    TempDir dir;
    test::writeText(dir / "a.mp3", std::string(200, 'x'));
    test::writeText(dir / "b.mp3", std::string(200, 'x'));
    const std::string list = (dir / "msc.xl").string(), b = (dir / "b.mp3").string();
    auto r = test::runProgram(KALIMO_TOOL_BIN, {"playlist", "write", list, (dir / "a.mp3").string(), b + ",3:07,1",
                                                (dir / "gone.mp3").string(), b + ",,1"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The page's normalisation: no duration means not examined.
    EXPECT_EQ(PlaylistFile(dir / "msc.xl").read(),
              (std::vector<PlaylistRecord>{{(dir / "a.mp3").string(), "", "0"},
                                           {b, "3:07", "1"},
                                           {(dir / "gone.mp3").string(), "", "0"},
                                           {b, "", "0"}}));

    r = test::runProgram(KALIMO_TOOL_BIN, {"playlist", "show", list});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("   2\tb\t 3:07\t1\t" + b + "\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("3 songs, 1 playable, 1 records of missing files"), std::string::npos) << r.out;

    // A path that cannot be stored is refused, and the list stays as it was.
    const auto before = test::readBytes(dir / "msc.xl");
    r = test::runProgram(KALIMO_TOOL_BIN, {"playlist", "write", list, (dir / "x*y.mp3").string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(test::readBytes(dir / "msc.xl"), before);
    r = test::runProgram(KALIMO_TOOL_BIN, {"playlist", "show", (dir / "none.xl").string()});
    EXPECT_EQ(r.status, 1);
}

// A song path with a comma is not split into a shorter path and a stray duration: the record
// format cannot hold it, so it is refused and nothing is written.
TEST(PlaylistTool, APathWithACommaIsRefusedNotCut) {
    TempDir dir;
    const std::string list = (dir / "msc.xl").string();
    test::writeText(dir / "Hi, There.mp3", std::string(200, 'x'));
    for (const std::string& song : {std::string("/x/Hello, World.mp3"), (dir / "Hi, There.mp3").string(),
                                    std::string("/x/a,b,3:07,1"), std::string("/x/a,3:07,1,")}) {
        SCOPED_TRACE(song);
        auto r = test::runProgram(KALIMO_TOOL_BIN, {"playlist", "write", list, song});
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.err.find("cannot be stored"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("written"), std::string::npos) << r.out;
        EXPECT_FALSE(std::filesystem::exists(dir / "msc.xl"));
    }
}

// What is no playlist file is an error with the reason, not an empty list.
TEST(PlaylistTool, ShowRefusesWhatIsNoPlaylistFile) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe.xl").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.xl");
    std::filesystem::create_symlink("/dev/zero", dir / "zero.xl");
    {
        std::ofstream big(dir / "big.xl", std::ios::binary);
        big.seekp(std::streamoff(kMaxPlaylistBytes));  // one byte over the limit
        big.put('\x4B');
    }
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"pipe.xl", "not a regular file"},
        {"folder.xl", "not a regular file"},
        {"zero.xl", "not a regular file"},
        {"big.xl", "too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = test::runProgram(KALIMO_TOOL_BIN, {"playlist", "show", (dir / c.name).string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("0 songs"), std::string::npos) << r.out;
    }
}

}  // namespace
}  // namespace kalimo
