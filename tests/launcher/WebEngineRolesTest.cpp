// The web role windows as their own processes, through the web engine.
#include "core/ConfigStore.h"
#include "core/Settings.h"
#include "support/HttpTestServer.h"
#include "support/RoleChild.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>

namespace kalimo {
namespace {

std::vector<std::string> roleEnv(const test::TempDir& home, const test::HttpTestServer& server) {
    // A runtime folder of its own: the roles' single-instance locks live there, and other tests start
    // the same roles at the same time.
    return {"KALIMO_HOME=" + home.path().string(), "XDG_RUNTIME_DIR=" + home.path().string(),
            "QT_QPA_PLATFORM=offscreen", "QTWEBENGINE_DISABLE_SANDBOX=1",
            "KALIMO_WEB_SITE=http://127.0.0.1:" + std::to_string(server.port()), "http_proxy=", "https_proxy=",
            "no_proxy=127.0.0.1"};
}

TEST(WebEngineRoles, PopUpMarksItsMessageShownOnlyAfterALoad) {
    test::HttpTestServer server;
    server.setPage("info", "<html><body>消息</body></html>");
    test::TempDir home;
    ConfigStore config(home / "cfty.xl");
    {
        // A page that never finishes loading: nothing is written while it waits.
        test::RoleChild popup({" ,-WebInfo " + server.url("/stall/100000") + ",300,200,2,41,,"}, roleEnv(home, server));
        ASSERT_TRUE(popup.started());
        std::this_thread::sleep_for(std::chrono::seconds(3));
        EXPECT_TRUE(popup.running());
        EXPECT_EQ(Settings(config).webInfoId(), 0);
    }
    test::RoleChild popup({" ,-WebInfo " + server.url("/page?info") + ",300,200,2,42,,"}, roleEnv(home, server));
    EXPECT_TRUE(test::waitUntil([&] { return Settings(config).webInfoId() == 42; }, 30000));
}

TEST(WebEngineRoles, ApplicationWindowWithAddressZeroEndsAtOnce) {
    test::HttpTestServer server;
    test::TempDir home;
    test::RoleChild window({" ,-AppManage Kalimo - 应用,0,2,170,400,300,"}, roleEnv(home, server));
    std::optional<int> status = window.waitExit(15000);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
}

TEST(WebEngineRoles, ChannelHeartbeatAndSigtermRunsTheClosePath) {
    test::HttpTestServer server;
    server.setPage("menu", "<html><title>Kalimo</title><body>menu</body></html>");
    test::TempDir home;
    ConfigStore config(home / "cfty.xl");
    Settings(config).clearAppFlatExitStatus();
    test::RoleChild channel({" ,-AppFlat"}, roleEnv(home, server));
    ASSERT_TRUE(test::waitUntil([&] { return !config.readString(kConfigSection, "AppFlatRunFlag").empty(); }, 30000));
    std::string first = config.readString(kConfigSection, "AppFlatRunFlag");
    EXPECT_TRUE(test::waitUntil([&] { return config.readString(kConfigSection, "AppFlatRunFlag") != first; }, 5000))
        << "beats every 2 s";
    channel.signal(SIGTERM);
    std::optional<int> status = channel.waitExit(15000);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(Settings(config).appFlatExited());
    EXPECT_EQ(config.readString(kConfigSection, "AppFlatRunFlag"), "");
}

// Closing with PASSWORD = 1 locks through the screensaver's own chain: the user's LOCK_COMMAND first.
TEST(WebEngineRoles, ChannelClosedWithPasswordLocksThroughTheLockCommand) {
    test::HttpTestServer server;
    server.setPage("menu", "<html><title>Kalimo</title><body>menu</body></html>");
    test::TempDir home;
    const std::filesystem::path record = home / "locked";
    const std::filesystem::path locker = home / "lock.sh";
    test::writeText(locker, "#!/bin/sh\necho locked >> \"$1\"\n");
    std::filesystem::permissions(locker, std::filesystem::perms::owner_all);
    ConfigStore config(home / "cfty.xl");
    config.writeString(kConfigSection, "PASSWORD", "1");
    config.writeString(kConfigSection, "LOCK_COMMAND", "\"" + locker.string() + "\" \"" + record.string() + "\"");
    std::vector<std::string> env = roleEnv(home, server);
    // No session manager or logind to ask: the lock program's answer stands.
    env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (home / "no-session-bus").string());
    env.push_back("DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + (home / "no-system-bus").string());
    test::RoleChild channel({" ,-AppFlat"}, env);
    ASSERT_TRUE(test::waitUntil([&] { return !config.readString(kConfigSection, "AppFlatRunFlag").empty(); }, 30000));
    channel.signal(SIGTERM);
    std::optional<int> status = channel.waitExit(15000);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(Settings(config).appFlatExited());
    EXPECT_EQ(test::readText(record), "locked\n");
}

}  // namespace
}  // namespace kalimo
