#include "core/Settings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace kalimo {
namespace {
using test::TempDir;

TEST(SettingsTest, FreshInstallDefaults) {
    TempDir dir;
    Settings s(dir / "cfty.xl");
    EXPECT_FALSE(s.photoRandom());          // album order listed
    EXPECT_TRUE(s.preferAlbumMusic());      // album music preferred
    EXPECT_EQ(s.waitTimeIndex(), 3);        // "5" minutes
    EXPECT_EQ(s.photoTimeIndex(), 3);       // "4" seconds
    EXPECT_FALSE(s.lockOnResume());
    EXPECT_FALSE(s.backgroundMusic());
    EXPECT_EQ(s.volume(), 0);
    EXPECT_FALSE(s.closeEndsProgram());     // hide to the tray
    EXPECT_FALSE(s.closeHint());
    EXPECT_EQ(s.screenSizeIndex(), 1);
    EXPECT_EQ(s.screenEffectIndex(), 0);
    EXPECT_EQ(s.effectTimeIndex(), 3);
    EXPECT_EQ(s.lastSaverType(), kSaverAlbum);
    EXPECT_EQ(s.lastAlbum(), "");
    EXPECT_EQ(s.skinStyle(), 0);
    EXPECT_EQ(s.themePath(), "");
    EXPECT_FALSE(s.hiddenButtons());
    EXPECT_FALSE(s.testFunctions());
    EXPECT_FALSE(s.appFlatExited());
    EXPECT_EQ(s.webInfoId(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "cfty.xl"));  // reading never creates the file
}

TEST(SettingsTest, OutOfRangeValuesAreCorrectedOnReadOnly) {
    struct Case {
        const char* key;
        const char* stored;
        std::function<int(const Settings&)> read;
        int expected;
    } cases[] = {
        {"VOLUME", "150", [](const Settings& s) { return s.volume(); }, 50},
        {"VOLUME", "100", [](const Settings& s) { return s.volume(); }, 100},
        {"VOLUME", "-5", [](const Settings& s) { return s.volume(); }, 0},          // negative: default
        // The stored index selects an entry of a list: nothing outside the list may come back.
        {"W_TIME", "11", [](const Settings& s) { return s.waitTimeIndex(); }, 3},
        {"W_TIME", "60", [](const Settings& s) { return s.waitTimeIndex(); }, 3},
        {"W_TIME", "10", [](const Settings& s) { return s.waitTimeIndex(); }, 10},
        {"W_TIME", "-1", [](const Settings& s) { return s.waitTimeIndex(); }, 3},
        {"P_TIME", "15", [](const Settings& s) { return s.photoTimeIndex(); }, 3},
        {"P_TIME", "60", [](const Settings& s) { return s.photoTimeIndex(); }, 3},
        {"P_TIME", "14", [](const Settings& s) { return s.photoTimeIndex(); }, 14},
        {"LAST_TYPE", "5", [](const Settings& s) { return s.lastSaverType(); }, 0},
        {"LAST_TYPE", "2", [](const Settings& s) { return s.lastSaverType(); }, 2},
        {"PHOTO_RAND", "2", [](const Settings& s) { return int(s.photoRandom()); }, 0},
        {"PHOTO_RAND", "1", [](const Settings& s) { return int(s.photoRandom()); }, 1},
        {"E_TIME", "7", [](const Settings& s) { return s.effectTimeIndex(); }, 3},
        {"SCREEN_SIZE", "4", [](const Settings& s) { return s.screenSizeIndex(); }, 0},
        {"SCREEN_SIZE", "1", [](const Settings& s) { return s.screenSizeIndex(1); }, 0},  // one-item list
        {"SCREEN_SIZE", "3", [](const Settings& s) { return s.screenSizeIndex(); }, 3},
        {"SCREEN_SIZE", "0", [](const Settings& s) { return s.screenSizeIndex(); }, 0},
        {"SCREEN_EFFECT", "15", [](const Settings& s) { return s.screenEffectIndex(); }, 15},
        {"SCREEN_EFFECT", "16", [](const Settings& s) { return s.screenEffectIndex(); }, 16},  // "热带鱼"
        {"SCREEN_EFFECT", "17", [](const Settings& s) { return s.screenEffectIndex(); }, 0},
        {"MUSIC", "2", [](const Settings& s) { return int(s.backgroundMusic()); }, 0},
        {"MUSIC", "1", [](const Settings& s) { return int(s.backgroundMusic()); }, 1},
        {"FLASH_PLAY_SCALE", "3", [](const Settings& s) { return int(s.flashFullScreen()); }, 0},
        {"ALBUM_MUSIC", "0", [](const Settings& s) { return int(s.preferAlbumMusic()); }, 0},
        {"SKIN_STYLE", "9", [](const Settings& s) { return s.skinStyle(); }, 9},       // read as stored
        {"AppFlatExitStatus", "9", [](const Settings& s) { return int(s.appFlatExited()); }, 1},
        {"AppFlatExitStatus", "1", [](const Settings& s) { return int(s.appFlatExited()); }, 0},
    };
    for (const auto& c : cases) {
        TempDir dir;
        auto file = dir / "cfty.xl";
        std::string content = std::string("[CONFIG]\r\n") + c.key + "=" + c.stored + "\r\n";
        test::writeText(file, content);
        Settings s(file);
        EXPECT_EQ(c.read(s), c.expected) << c.key << "=" << c.stored;
        EXPECT_EQ(test::readText(file), content) << "reading rewrote " << c.key;
    }
}

TEST(SettingsTest, WritesAsStored) {
    TempDir dir;
    auto file = dir / "cfty.xl";
    Settings s(file);
    s.setVolume(42);
    s.setWaitTimeIndex(10);
    s.setPhotoRandom(true);
    s.setLastSaverType(kSaverFlash);
    EXPECT_EQ(s.store().readString("CONFIG", "VOLUME"), "42");
    EXPECT_EQ(s.store().readString("CONFIG", "PHOTO_RAND"), "1");
    EXPECT_EQ(s.volume(), 42);
    EXPECT_EQ(s.waitTimeIndex(), 10);
    EXPECT_EQ(s.lastSaverType(), kSaverFlash);

    // Flags kept as "1" or no key at all.
    s.setAutoBoot(true);
    s.setListenKeyboard(true);
    s.setCloseEndsProgram(true);
    EXPECT_EQ(s.store().readString("CONFIG", "AutoBoot"), "1");
    EXPECT_TRUE(s.autoBoot() && s.listenKeyboard() && s.closeEndsProgram());
    s.setAutoBoot(false);
    s.setListenKeyboard(false);
    s.setCloseEndsProgram(false);
    auto keys = s.store().load().keys("CONFIG");
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "AutoBoot"), 0);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "ListenKeyBoard"), 0);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "AppCloseAction"), 0);

    s.setDefaultParam(kHiddenButtonsParam);
    EXPECT_TRUE(s.hiddenButtons());
    s.clearDefaultParam();
    EXPECT_FALSE(s.hiddenButtons());
}

TEST(SettingsTest, NothingChosenIsStoredEmpty) {
    TempDir dir;
    Settings s(dir / "cfty.xl");
    s.setLastAlbum("春游");
    EXPECT_EQ(s.lastAlbum(), "春游");
    s.setLastAlbum("无");
    EXPECT_EQ(s.lastAlbum(), "");
    EXPECT_TRUE(s.store().load().get("CONFIG", "LAST_SEL_1").has_value());  // the key stays, empty
    s.setLastFlash("无");
    EXPECT_EQ(s.store().readString("CONFIG", "LAST_SEL_2", "x"), "");
}

TEST(SettingsTest, HeartbeatText) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 2;
    t.tm_hour = 3;
    t.tm_min = 4;
    t.tm_sec = 5;
    t.tm_isdst = -1;
    EXPECT_EQ(Settings::formatUpdateTime(std::mktime(&t)), "2026-01-02 03:04:05");
}

}  // namespace
}  // namespace kalimo
