// The argument reader of kalimo-tool: options and words, checked numbers, pairs and decimals, and
// the errors that name the option and repeat the command's usage.

#include "app/tool/ToolArgs.h"
#include "app/tool/ToolCommand.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>

namespace kalimo::tool {
namespace {

const OptionNames kNames{{"--digest", "--alpha"}, {"--out", "--step", "--frames", "--size", "--rate"}};

TEST(ToolArgs, SplitsOptionsFromWords) {
    ToolArgs a({"album.sc_", "--out", "-dir-", "--digest", "--", "--not-an-option", "-"}, "u", kNames);
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(a.words(), (std::vector<std::string>{"album.sc_", "--not-an-option", "-"}));
    EXPECT_EQ(a.text("--out"), "-dir-");  // a value may start with '-'
    EXPECT_TRUE(a.has("--digest"));
    EXPECT_FALSE(a.has("--alpha"));
    EXPECT_FALSE(a.text("--step"));
    EXPECT_EQ(a.word(5), "");
    EXPECT_TRUE(a.wordCount(3, 3));
    ToolArgs twice({"--out", "a", "--out", "b"}, "u", kNames);
    EXPECT_EQ(twice.text("--out"), "b");  // the last one counts
}

TEST(ToolArgs, RejectsWhatItDoesNotKnow) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"a", "--out"}, "--out needs a value"},
        {{"-x"}, "unknown option -x"},
    };
    for (const auto& c : cases) {
        ToolArgs a(c.args, "u", kNames);
        EXPECT_FALSE(a);
        EXPECT_EQ(a.error(), c.error);
    }
    ToolArgs words({"a", "b", "c"}, "u", kNames);
    EXPECT_FALSE(words.wordCount(1, 2));
    EXPECT_EQ(words.error(), "unexpected argument c");
    ToolArgs none({}, "u", kNames);
    EXPECT_FALSE(none.wordCount(1, 1));
}

TEST(ToolArgs, NumbersAreWholeAndInRange) {
    struct Case {
        const char* text;
        bool ok;
        long long value;
    } cases[] = {
        {"1", true, 1},      {"600", true, 600},   {"0", false, 0},    {"601", false, 0},  {"-3", false, 0},
        {"+3", false, 0},    {" 3", false, 0},     {"3 ", false, 0},   {"3x", false, 0},   {"", false, 0},
        {"0x10", false, 0},  {"99999999999999999999", false, 0},       {"1.5", false, 0},
    };
    for (const auto& c : cases) {
        ToolArgs a({"--step", c.text}, "u", kNames);
        long long step = 7;
        EXPECT_EQ(a.number("--step", 1, 600, step), c.ok) << c.text;
        EXPECT_EQ(step, c.ok ? c.value : 7) << c.text;  // untouched on error
        if (!c.ok) {
            EXPECT_EQ(a.error(), "--step must be a whole number from 1 to 600") << c.text;
        }
    }
    // Absent: the default stays and nothing fails; a narrow target takes the checked value.
    ToolArgs absent({}, "u", kNames);
    int step = 3;
    EXPECT_TRUE(absent.number("--step", 1, INT_MAX, step));
    EXPECT_EQ(step, 3);
    ToolArgs big({"--step", "2147483647"}, "u", kNames);
    EXPECT_TRUE(big.number("--step", 1, INT_MAX, step));
    EXPECT_EQ(step, INT_MAX);
    EXPECT_FALSE(ToolArgs({"--step", "2147483648"}, "u", kNames).number("--step", 1, INT_MAX, step));
}

TEST(ToolArgs, PairsAndDecimals) {
    struct Case {
        const char* option;
        const char* text;
        char separator;
        bool ok;
        long long first, second;
    } cases[] = {
        {"--frames", "1-600", '-', true, 1, 600},
        {"--frames", "5-5", '-', true, 5, 5},
        {"--frames", "9-3", '-', false, 0, 0},  // a range never runs backwards
        {"--frames", "0-3", '-', false, 0, 0},
        {"--frames", "3", '-', false, 0, 0},
        {"--size", "1366x768", 'x', true, 1366, 768},
        {"--size", "1366x", 'x', false, 0, 0},
        {"--size", "x768", 'x', false, 0, 0},
        {"--size", "639x768", 'x', false, 0, 0},
    };
    for (const auto& c : cases) {
        ToolArgs a({c.option, c.text}, "u", kNames);
        long long first = 0, second = 0;
        const bool range = c.separator == '-';
        EXPECT_EQ(a.pair(c.option, c.separator, range ? 1 : 640, 4096, range ? 1 : 480, 4096, first, second), c.ok)
            << c.text;
        if (c.ok) {
            EXPECT_EQ(std::make_pair(first, second), std::make_pair(c.first, c.second)) << c.text;
        } else {
            EXPECT_NE(a.error().find(c.option), std::string::npos) << a.error();
        }
    }
    for (const auto& [text, ok] : std::vector<std::pair<const char*, bool>>{
             {"12", true}, {"29.97", true}, {"0.5", true}, {"0", false}, {"300", false}, {"1e2", false},
             {"nan", false}, {"1.2.3", false}, {".", false}, {"-5", false}}) {
        ToolArgs a({"--rate", text}, "u", kNames);
        double rate = 1;
        EXPECT_EQ(a.decimal("--rate", 0.01, 255, rate), ok) << text;
    }
}

TEST(ToolArgs, ErrorsOfTheProgramRepeatTheUsage) {
    // The commands read their arguments through the reader: an error names the option, the usage
    // follows, the status is 2 and nothing runs.
    test::TempDir home;
    const std::vector<std::string> env{"KALIMO_HOME=" + home.path().string()};
    struct Case {
        std::vector<std::string> args;
        const char* message;
        const char* usage;
    } cases[] = {
        {{"render", "a.sc_", "--digest", "--step", "0"}, "--step must be a whole number from 1 to", "usage: kalimo-tool render ALBUM"},
        {{"render", "a.sc_", "--digest", "--frames", "9-3"}, "--frames must be A-B", "usage: kalimo-tool render ALBUM"},
        {{"render", "a.sc_"}, "give either --out DIR or --digest", "usage: kalimo-tool render"},
        {{"play", "a.sc_", "--size", "100x100"}, "--size must be AxB", "usage: kalimo-tool play"},
        {{"music", "play", "--volume", "1001", "a.mp3"}, "--volume must be a whole number from 0 to 1000", "usage: kalimo-tool music play"},
        {{"flash", "make", "o.swf", "--rate", "x"}, "--rate must be a number", "usage: kalimo-tool flash play"},
        {{"album", "make", "--template"}, "--template needs a value", "usage: kalimo-tool album info"},
        {{"clipstore", "pack", "out", "--bogus"}, "unknown option --bogus", "usage: kalimo-tool clipstore pack"},
        {{"config", "get"}, "config: too few arguments", "usage: kalimo-tool config get|set|delete"},
    };
    for (const auto& c : cases) {
        const test::RunResult r = test::runProgram(KALIMO_TOOL_BIN, c.args, env);
        EXPECT_EQ(r.status, 2) << c.args[0] << " " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.usage), std::string::npos) << r.err;
    }
}

TEST(ToolArgs, AFailedOperationIsOneWrongUseIsTwo) {
    test::TempDir home;
    const std::vector<std::string> env{"KALIMO_HOME=" + home.path().string()};
    const std::string missing = (home / "missing").string();
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"scene", "dump", missing}, 1},
        {{"params", "scan", missing}, 1},
        {{"clipstore", "info", missing}, 1},
        {{"config", "set", (home / "no" / "cfty.xl").string(), "S", "K", "1"}, 1},
        {{"config", "set", (home / "cfty.xl").string(), "S", "A=B", "1"}, 2},
        {{"playlist", "write"}, 2},
        {{"idle", "inhibit", "soon"}, 2},
        {{"theme", "install", "T.Theme_", "--offset", "200"}, 2},
    };
    for (const auto& c : cases) {
        const test::RunResult r = test::runProgram(KALIMO_TOOL_BIN, c.args, env);
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args[1] << ": " << r.err;
        EXPECT_EQ(r.err.rfind("kalimo-tool: ", 0), 0u) << r.err;
    }
}

}  // namespace
}  // namespace kalimo::tool
