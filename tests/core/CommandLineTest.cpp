#include "core/CommandLine.h"
#include "core/RoleDispatch.h"

#include <gtest/gtest.h>

namespace kalimo {
namespace {

struct FieldCase {
    const char* text;
    int n;
    const char* decode;
    const char* expected;
};

TEST(CommandFieldTest, Fields) {
    const FieldCase cases[] = {
        {"/opt/kalimo/kalimo ,-Hide", 1, "", "/opt/kalimo/kalimo "},
        {"/opt/kalimo/kalimo ,-Hide", 2, ".*", "-Hide"},
        {"/opt/kalimo/kalimo", 2, ".*", "0"},                        // missing field reads "0"
        {"a,   b", 2, "", "b"},                                      // leading blanks dropped
        {"a, \t b", 2, "", "b"},                                     // and tabs
        {"a,x*y.z", 2, "*", "x,y.z"},                                // decode set turns into commas
        {"a,x\ty", 2, "", "x y"},                                    // tabs become blanks
        {"a, \r\nb", 2, "", "\r\nb"},                               // a line break is no blank
        {"a,b", 0, "", ""},
        {"a,b", 28, "", "0"},                                        // the last field a comma ends
        {"a,b", 29, "", ""},                                         // the final padding field has none
        {"a,b", 40, "", ""},                                         // past the padding
        {"", 1, "", ""},
        {",,", 2, "", ""},                                           // an empty field stays empty
    };
    for (const auto& c : cases)
        EXPECT_EQ(commandField(c.text, c.n, c.decode), c.expected) << c.text << " field " << c.n;
}

struct DispatchCase {
    const char* line;
    Role role;
    bool hidden;
    const char* argument;
    const char* mutex;
};

TEST(RoleDispatchTest, SwitchTable) {
    const DispatchCase cases[] = {
        {"/opt/k/kalimo", Role::Main, false, "0", kMainMutex},                       // path only
        {"\"/opt/k/kalimo\" ,-Hide", Role::Main, true, "-Hide", kMainMutex},
        {"/opt/k/kalimo ,-Foo", Role::Main, false, "-Foo", kMainMutex},              // other switch: shown
        {"/opt/k/kalimo ,-DLFile", Role::DownloadManager, false, "", kDownloadMutex},
        {"/opt/k/kalimo ,-AppFlat", Role::AppFlat, false, "-AppFlat", kAppFlatMutex},
        {"/opt/k/kalimo ,-AppFlat.x", Role::AppFlat, false, "-AppFlat,x", kAppFlatMutex},  // '.' reads ','
        {"/opt/k/kalimo ,-WebInfo http://h/p, 400, 400, 0, 1000001,,", Role::WebInfo, false,
         "http://h/p,400,400,0,1000001,,", kWebInfoMutex},                            // blanks removed
        {"/opt/k/kalimo ,-AppManage http://h/a b", Role::AppManage, false, "http://h/ab", ""},
        {"/opt/k/kalimo ,-WebInfo -Hide", Role::WebInfo, false, "-Hide", kWebInfoMutex},  // order decides
        {"/opt/k/kalimo ,-Hide-DLFile", Role::DownloadManager, false, "", kDownloadMutex},
        // A folder that looks like a switch is part of the path, not of the mode text.
        {"/home/u/-DLFile/kalimo ,-Hide", Role::Main, true, "-Hide", kMainMutex},
        {"/home/u/-WebInfo/kalimo ,-WebInfo x, y", Role::WebInfo, false, "x,y", kWebInfoMutex},
    };
    for (const auto& c : cases) {
        RoleRequest r = dispatchRole(c.line);
        EXPECT_EQ(r.role, c.role) << c.line;
        EXPECT_EQ(r.hidden, c.hidden) << c.line;
        EXPECT_EQ(r.argument, c.argument) << c.line;
        EXPECT_EQ(r.mutexName, c.mutex) << c.line;
        EXPECT_EQ(r.commandLine.find('"'), std::string::npos) << c.line;
    }
}

TEST(RoleDispatchTest, MusicCheckArguments) {
    struct Case {
        const char* line;
        const char* path;
        int number;
    } cases[] = {
        {"/opt/k/kalimo ,-MusicCheck,/music/a.mp3", "/music/a.mp3", 0},        // no number: 0
        {"/opt/k/kalimo ,-MusicCheck,/music/a.mp3,2", "/music/a.mp3", 2},
        {"/opt/k/kalimo ,-MusicCheck,/music/x*y z.mp3,2", "/music/x,y z.mp3", 2},  // '*' is a comma
        {"\"/opt/k/kalimo\" ,-MusicCheck,\"/music/a.mp3\",0", "/music/a.mp3", 0},
        {"/opt/k/kalimo ,-MusicCheck", "0", 0},                                 // nothing given
        {"/opt/k/kalimo ,-MusicCheck,/m/a.mp3,7x", "/m/a.mp3", 7},              // plain decimal conversion
    };
    for (const auto& c : cases) {
        RoleRequest r = dispatchRole(c.line);
        EXPECT_EQ(r.role, Role::MusicCheck) << c.line;
        EXPECT_EQ(r.checkPath, c.path) << c.line;
        EXPECT_EQ(r.checkNumber, c.number) << c.line;
        EXPECT_EQ(r.mutexName, "") << c.line;
    }
}

TEST(RoleDispatchTest, ArgvBecomesOneCommandLine) {
    struct Case {
        std::vector<std::string> args;
        const char* line;
    } cases[] = {
        {{}, "/b/kalimo"},
        {{"-Hide"}, "/b/kalimo ,-Hide"},
        {{",-Hide"}, "/b/kalimo ,-Hide"},
        {{" ,-Hide"}, "/b/kalimo ,-Hide"},
        {{" ,-MusicCheck,/m/a b.mp3,2"}, "/b/kalimo ,-MusicCheck,/m/a b.mp3,2"},
        {{"-MusicCheck", "/m/a b.mp3", "2"}, "/b/kalimo ,-MusicCheck,/m/a b.mp3,2"},
        {{" ,-WebInfo", "http://h/p,400,400,0,1,,"}, "/b/kalimo ,-WebInfo http://h/p,400,400,0,1,,"},
        {{"-WebInfo http://h/p,400,400,0,1,,"}, "/b/kalimo ,-WebInfo http://h/p,400,400,0,1,,"},
    };
    for (const auto& c : cases) EXPECT_EQ(commandLineFromArgs("/b/kalimo", c.args), c.line);
    EXPECT_TRUE(dispatchRole(commandLineFromArgs("/home/a,b/kalimo", {"-Hide"})).hidden);

    // Both forms reach the same role with the same argument.
    EXPECT_TRUE(dispatchRole(commandLineFromArgs("/b/kalimo", {"-Hide"})).hidden);
    RoleRequest natural = dispatchRole(commandLineFromArgs("/b/kalimo", {"-MusicCheck", "/m/a*b.mp3", "2"}));
    EXPECT_EQ(natural.checkPath, "/m/a,b.mp3");
    EXPECT_EQ(natural.checkNumber, 2);
    RoleRequest web = dispatchRole(commandLineFromArgs("/b/kalimo", {" ,-WebInfo http://h/p, 400, 400, 0, 1,,"}));
    EXPECT_EQ(web.argument, "http://h/p,400,400,0,1,,");
}

}  // namespace
}  // namespace kalimo
