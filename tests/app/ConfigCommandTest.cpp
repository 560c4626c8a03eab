#include "core/TextCodec.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace kalimo {
namespace {
using test::runProgram;

TEST(ConfigCommandTest, GetSetDelete) {
    test::TempDir dir;
    std::string file = (dir / "cfty.xl").string();
    EXPECT_EQ(runProgram(KALIMO_TOOL_BIN, {"config", "get", file, "CONFIG", "VOLUME"}).status, 1);
    EXPECT_EQ(runProgram(KALIMO_TOOL_BIN, {"config", "set", file, "CONFIG", "VOLUME", "70"}).status, 0);
    EXPECT_EQ(runProgram(KALIMO_TOOL_BIN, {"config", "set", file, "CONFIG", "LAST_SEL_1", "春游"}).status, 0);
    auto got = runProgram(KALIMO_TOOL_BIN, {"config", "get", file, "config", "volume"});
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.out, "70\n");
    EXPECT_EQ(runProgram(KALIMO_TOOL_BIN, {"config", "get", file, "CONFIG", "LAST_SEL_1"}).out, "春游\n");
    EXPECT_NE(test::readText(dir / "cfty.xl").find(utf8ToGb("春游")), std::string::npos);
    EXPECT_EQ(runProgram(KALIMO_TOOL_BIN, {"config", "delete", file, "CONFIG", "VOLUME"}).status, 0);
    EXPECT_EQ(runProgram(KALIMO_TOOL_BIN, {"config", "delete", file, "CONFIG", "VOLUME"}).status, 0);
    EXPECT_EQ(runProgram(KALIMO_TOOL_BIN, {"config", "get", file, "CONFIG", "VOLUME"}).status, 1);
    EXPECT_EQ(runProgram(KALIMO_TOOL_BIN, {"config", "get", file}).status, 2);
    EXPECT_EQ(runProgram(KALIMO_TOOL_BIN, {"config", "set", file, "CONFIG", "VOLUME"}).status, 2);
}

}  // namespace
}  // namespace kalimo
