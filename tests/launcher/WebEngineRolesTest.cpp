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
    return {"KALIMO_HOME=" + home.path().string(), "QT_QPA_PLATFORM=offscreen", "QTWEBENGINE_DISABLE_SANDBOX=1",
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
    EXPECT_TRUE(test::waitFor([&] { return Settings(config).webInfoId() == 42; }, 30000));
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
    ASSERT_TRUE(test::waitFor([&] { return !config.readString(kConfigSection, "AppFlatRunFlag").empty(); }, 30000));
    std::string first = config.readString(kConfigSection, "AppFlatRunFlag");
    EXPECT_TRUE(test::waitFor([&] { return config.readString(kConfigSection, "AppFlatRunFlag") != first; }, 5000))
        << "beats every 2 s";
    channel.signal(SIGTERM);
    std::optional<int> status = channel.waitExit(15000);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0);
    EXPECT_TRUE(Settings(config).appFlatExited());
    EXPECT_EQ(config.readString(kConfigSection, "AppFlatRunFlag"), "");
}

}  // namespace
}  // namespace kalimo
