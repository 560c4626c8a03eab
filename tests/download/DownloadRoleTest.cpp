// The download manager as its own process: a queued entry becomes a file in its kind's folder,
// and FLAG = "9" ends the process.
#include "core/ConfigStore.h"
#include "core/Settings.h"
#include "support/HttpTestServer.h"
#include "support/RoleChild.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace kalimo {
namespace {
namespace fs = std::filesystem;

TEST(DownloadRole, QueuedEntryDownloadsAndFlagNineEndsTheRole) {
    test::HttpTestServer server;
    test::TempDir home;
    ConfigStore config(home / "cfty.xl");
    Settings(config).setUpdateTime(std::time(nullptr));
    config.writeString(kDownloadSection, "DL_1", "1," + server.url("/file/123456") + ",new.sc_");
    config.writeString(kDownloadSection, "FLAG", "1");
    // The same runtime folder as this test: the configuration lock is shared.
    test::RoleChild role({" ,-DLFile"}, {"KALIMO_HOME=" + home.path().string(), "QT_QPA_PLATFORM=offscreen",
                                         "http_proxy=", "https_proxy=", "no_proxy=127.0.0.1"});
    ASSERT_TRUE(role.started());
    fs::path target = home / "Data" / "屏保相册" / "new.sc_";
    EXPECT_TRUE(test::waitUntil([&] { return fs::exists(target) && fs::file_size(target) == 123456; }, 15000));
    EXPECT_FALSE(fs::exists(home / "Data" / "屏保相册" / "new.sc_.tmp"));
    EXPECT_FALSE(config.load().get(kDownloadSection, "DL_1")) << "the entry was taken over";

    // A second entry while it runs, then the main program ends.
    config.writeString(kDownloadSection, "DL_1", "5," + server.url("/file/1000") + ",w.jpg");
    EXPECT_TRUE(test::waitUntil([&] { return fs::exists(home / "Data" / "墙纸" / "w.jpg"); }, 5000));
    config.writeString(kDownloadSection, "FLAG", "9");
    std::optional<int> status = role.waitExit(15000);
    ASSERT_TRUE(status.has_value()) << "the role ends at its next end check";
    EXPECT_EQ(*status, 0);
    EXPECT_FALSE(config.load().get(kDownloadSection, "FLAG"));
}

}  // namespace
}  // namespace kalimo
