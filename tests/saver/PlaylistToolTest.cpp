// kalimo-tool playlist: a playlist written and shown from a script through the page's own code.

#include "saver/PlaylistFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kalimo
