// Rules of the web role windows: arguments, geometry, the guard, the heartbeat and the close path.
#include "core/Settings.h"
#include "launcher/WebRoleRules.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace kalimo {
namespace {

TEST(ChannelRules, RectParamAndLinks) {
    EXPECT_EQ(channel::parseRectParam("10.20.300.400"), (WebRect{10, 20, 300, 400}));
    EXPECT_EQ(channel::parseRectParam("10*20*300*400"), (WebRect{10, 20, 300, 400}));
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "a.b.c.d", "1.2.0.4", "1.2.-3.4", "1.2.3.9999999"})
        EXPECT_FALSE(channel::parseRectParam(bad)) << bad;
    EXPECT_EQ(channel::linkTarget(" https://fun.example/a"), std::optional<std::string>("https://fun.example/a"));
    for (const char* bad : {"/relative", "javascript:alert('://')", "file:///etc/passwd", "ftp://h/x"})
        EXPECT_FALSE(channel::linkTarget(bad)) << bad;
}

TEST(ChannelRules, HeartbeatWrapsLikeA32BitTick) {
    EXPECT_EQ(channel::heartbeatText(1234), "1234");
    const std::int64_t justBeforeWrap = 0xFFFFF000LL;  // 49.7 days of uptime
    std::string stamp = channel::heartbeatText(justBeforeWrap);
    EXPECT_EQ(stamp, "-4096");
    // 5 s later the tick has wrapped; the age is still 5 s, not 49 days or negative.
    EXPECT_EQ(channel::heartbeatAgeMs(justBeforeWrap + 5000, std::stoi(stamp)), 5000u);
    EXPECT_EQ(channel::heartbeatAgeMs((1LL << 33) + 100, std::stoi(channel::heartbeatText((1LL << 33) + 40))), 60u);
}

TEST(ChannelRules, ForegroundGuard) {
    using F = channel::Foreground;
    using A = channel::ForegroundGuard::Action;
    channel::ForegroundGuard guard(false);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(guard.step(F::Other), A::Reclaim);
    EXPECT_EQ(guard.step(F::Own), A::None);  // back in front: the count starts again
    for (int i = 0; i < 5; ++i) EXPECT_EQ(guard.step(F::Other), A::Reclaim);
    EXPECT_EQ(guard.step(F::Other), A::Close);  // the sixth time in a row

    channel::ForegroundGuard unknown(false);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(unknown.step(F::Unknown), A::None);
    channel::ForegroundGuard testMode(true);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(testMode.step(F::Other), A::None);
}

TEST(ChannelRules, ClosePathWritesExitStatusAndAsksForTheLock) {
    test::TempDir dir;
    ConfigStore config(dir / "cfty.xl");
    channel::writeHeartbeat(config, 777);
    EXPECT_EQ(Settings(config).appFlatRunTick(), 777);
    EXPECT_FALSE(channel::closeChannel(config));
    EXPECT_EQ(config.readString(kConfigSection, "AppFlatRunFlag"), "");
    EXPECT_TRUE(Settings(config).appFlatExited());
    Settings(config).setLockOnResume(true);
    EXPECT_TRUE(channel::closeChannel(config));
}

TEST(AppManageRules, ArgumentsAndLayout) {
    auto a = appmanage::parse("Kalimo - 应用,http://apps.example/a.htm,2,170,1048,653,", 1366, 768);
    EXPECT_EQ(a.title, "Kalimo - 应用");
    EXPECT_EQ(a.address, "http://apps.example/a.htm");
    EXPECT_FALSE(appmanage::endsAtOnce(a));
    appmanage::Layout l = appmanage::layout(a);
    EXPECT_EQ(l.windowWidth, 1050);
    EXPECT_EQ(l.windowHeight, 680);
    EXPECT_EQ(l.browser, (WebRect{-2, -144, 1050, 823}));
    EXPECT_EQ(l.clip, (WebRect{4, 172, 1046, 651}));
    // The page region at (x, y) lands just below the title strip.
    EXPECT_EQ(l.browser.x + l.clip.x, 2);
    EXPECT_EQ(l.browser.y + l.clip.y, 28);

    EXPECT_EQ(appmanage::parse("T,x,0,0,5000,5000,", 1366, 768).region.width, 1364) << "clamped to the screen";
    for (const char* arg : {"T,0,0,0,100,100,", "T,,0,0,100,100,", "T,file:///etc/passwd,0,0,100,100,"})
        EXPECT_TRUE(appmanage::endsAtOnce(appmanage::parse(arg, 1366, 768))) << arg;
}

TEST(WebInfoRules, PlacementAndClamping) {
    const WebRect screen{0, 0, 1366, 768};
    const WebRect withPanel{0, 0, 1366, 728};  // a 40-pixel panel at the bottom
    auto a = webinfo::parse("http://i.example/m.htm,300,200,2,42,,");
    EXPECT_EQ(a.number, 42);
    EXPECT_EQ(webinfo::place(a, screen, withPanel), (WebRect{1066, 528, 300, 200}));
    EXPECT_EQ(webinfo::place(a, screen, screen), (WebRect{1066, 538, 300, 200})) << "no panel found: 30";
    a.placement = 1;
    EXPECT_EQ(webinfo::place(a, screen, withPanel), (WebRect{533, 284, 300, 200}));
    auto huge = webinfo::parse("http://i.example/m.htm,90000,90000,2,1,,");
    EXPECT_EQ(webinfo::place(huge, screen, withPanel), (WebRect{0, 0, 1366, 768}));
    EXPECT_TRUE(webinfo::endsAtOnce(webinfo::parse(",300,200,1,1,,")));
    EXPECT_TRUE(webinfo::endsAtOnce(webinfo::parse("javascript:x,300,200,1,1,,")));
}

}  // namespace
}  // namespace kalimo
