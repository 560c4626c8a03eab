// The autostart entry: its name, the quoting of its Exec line, reading its real state, and writing
// and removing it without losing the old one on failure.
#include "shell/Autostart.h"
#include "shell/SettingsDialogs.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace kalimo {
namespace {
namespace fs = std::filesystem;

TEST(AutostartTest, ExecArgumentsAreQuotedForDesktopEntries) {
    struct Case {
        const char* argument;
        const char* expected;
    } cases[] = {
        {"/usr/bin/kalimo", "/usr/bin/kalimo"},
        {"/opt/my apps/kalimo", R"("/opt/my apps/kalimo")"},
        {"/opt/a$b/kalimo", R"("/opt/a\\$b/kalimo")"},
        {"/opt/100%/kalimo", "/opt/100%%/kalimo"},
        {"/opt/say \"hi\"/k", R"("/opt/say \\"hi\\"/k")"},
        {"/opt/back\\slash/k", R"("/opt/back\\\\slash/k")"},
        {"/opt/`x`/k", R"("/opt/\\`x\\`/k")"},
        {"/opt/it's/k", R"("/opt/it's/k")"},
        {"/home/用户/kalimo", "/home/用户/kalimo"},
    };
    for (const Case& c : cases) EXPECT_EQ(quoteExecArgument(c.argument), c.expected) << c.argument;
}

TEST(AutostartTest, FolderAndName) {
    EXPECT_EQ(autostartFolder("/x/cfg", "/home/u"), fs::path("/x/cfg/autostart"));
    EXPECT_EQ(autostartFolder("", "/home/u"), fs::path("/home/u/.config/autostart"));
    EXPECT_EQ(autostartFolder("relative", "/home/u"), fs::path("/home/u/.config/autostart"));
    EXPECT_EQ(autostartFolder(nullptr, nullptr), fs::path());
    // The executable's stem, not its name less four characters ("ka" for "kalimo").
    EXPECT_EQ(AutostartEntry::fileName("/opt/kalimo/kalimo"), "kalimo.desktop");
    EXPECT_EQ(AutostartEntry::fileName("/opt/k/kalimo.bin"), "kalimo.desktop");
}

TEST(AutostartTest, ExecLineCarriesTheProgramFolder) {
    AutostartEntry plain("/a", "/opt/my apps/kalimo");
    EXPECT_EQ(plain.execLine(), R"("/opt/my apps/kalimo" ,-Hide)");
    AutostartEntry carried("/a", "/opt/kalimo/kalimo", "/home/u/Kalimo Data");
    EXPECT_EQ(carried.execLine(), R"(env "KALIMO_HOME=/home/u/Kalimo Data" /opt/kalimo/kalimo ,-Hide)");
    EXPECT_NE(carried.text().find("\nExec=" + carried.execLine() + "\n"), std::string::npos);
    EXPECT_EQ(carried.text().rfind("[Desktop Entry]\n", 0), 0u);
}

TEST(AutostartTest, EnabledReadsTheEntryOnDisk) {
    test::TempDir dir;
    AutostartEntry entry(dir / "autostart", "/opt/kalimo/Kalimo");
    EXPECT_FALSE(entry.enabled());
    ASSERT_FALSE(entry.enable());
    EXPECT_TRUE(entry.enabled());
    EXPECT_TRUE(entry.current());
    EXPECT_EQ(test::readText(entry.file()), entry.text());

    struct Case {
        const char* text;
        bool enabled;
    } cases[] = {
        {"[Desktop Entry]\nExec=/other/KALIMO ,-Hide\n", true},  // letter case ignored
        {"[Desktop Entry]\nExec=/opt/kalimo/Kalimo ,-Hide\nHidden=true\n", false},
        {"[Desktop Entry]\nExec=/opt/kalimo/Kalimo ,-Hide\nHidden=false\n", true},
        {"[Desktop Entry]\nExec=/usr/bin/other\n", false},
        {"[Other]\nExec=/opt/kalimo/Kalimo\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        test::writeText(entry.file(), c.text);
        EXPECT_EQ(entry.enabled(), c.enabled) << c.text;
    }
    // A differing entry is rewritten; removing it twice is fine.
    ASSERT_FALSE(entry.enable());
    EXPECT_TRUE(entry.current());
    EXPECT_FALSE(entry.disable());
    EXPECT_FALSE(fs::exists(entry.file()));
    EXPECT_FALSE(entry.disable());
}

TEST(AutostartTest, FailedWriteKeepsTheOldEntryAndSaysWhy) {
    test::TempDir dir;
    // A file where the folder should be: nothing can be created inside it, even by root.
    test::writeText(dir / "autostart", "not a folder");
    AutostartEntry blocked(dir / "autostart", "/opt/kalimo/kalimo");
    const auto error = blocked.enable();
    ASSERT_TRUE(error);
    EXPECT_NE(error->find("autostart"), std::string::npos) << *error;
    EXPECT_EQ(test::readText(dir / "autostart"), "not a folder");

    // An entry that is a folder cannot be replaced or removed as a file.
    fs::create_directories(dir / "cfg" / "kalimo.desktop" / "inside");
    AutostartEntry stuck(dir / "cfg", "/opt/kalimo/kalimo");
    EXPECT_TRUE(stuck.enable());
    EXPECT_TRUE(stuck.disable());
    EXPECT_TRUE(fs::is_directory(dir / "cfg" / "kalimo.desktop" / "inside"));
    for (const auto& item : fs::directory_iterator(dir / "cfg"))
        EXPECT_EQ(item.path().filename(), "kalimo.desktop") << "temporary left behind";
}

struct SettingsWindowTest : ::testing::Test {
    test::TempDir dir;
    Settings settings{dir / "cfty.xl"};
};

TEST_F(SettingsWindowTest, TheAutostartBoxShowsTheRealEntry) {
    AutostartEntry entry(dir / "autostart", "/opt/kalimo/kalimo");
    settings.setAutoBoot(true);  // says on, but there is no entry
    test::writeText(dir / "cfty.xl", test::readText(dir / "cfty.xl") + "AppCloseAction=1\r\nListenKeyBoard=1\r\n");
    SettingsChoices c = openSettings(settings, entry);
    EXPECT_FALSE(c.autostart);
    EXPECT_TRUE(c.closeExits);
    EXPECT_TRUE(c.listenKeyboard);

    c.autostart = true;
    c.closeExits = false;
    auto r = applySettings(settings, entry, c);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.autostart);
    EXPECT_TRUE(entry.enabled());
    EXPECT_TRUE(settings.autoBoot());
    EXPECT_FALSE(settings.closeEndsProgram());
    EXPECT_EQ(test::readText(dir / "cfty.xl").find("AppCloseAction"), std::string::npos);
    EXPECT_TRUE(openSettings(settings, entry).autostart);

    c.autostart = false;
    r = applySettings(settings, entry, c);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(fs::exists(entry.file()));
    EXPECT_EQ(test::readText(dir / "cfty.xl").find("AutoBoot"), std::string::npos);
}

TEST_F(SettingsWindowTest, AFailedEntryLeavesAutoBootAndSaysSo) {
    test::writeText(dir / "autostart", "not a folder");
    AutostartEntry entry(dir / "autostart", "/opt/kalimo/kalimo");
    SettingsChoices c;
    c.autostart = true;
    c.closeExits = true;
    const auto r = applySettings(settings, entry, c);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("失败"), std::string::npos);
    EXPECT_FALSE(r.autostart);
    EXPECT_FALSE(settings.autoBoot());
    EXPECT_TRUE(settings.closeEndsProgram());  // the other keys are written all the same
}

// The content site field: an empty field deletes the key (offline pages), a usable address is
// written as the rule reads it, an unusable one is refused before anything is written.
TEST_F(SettingsWindowTest, ContentSiteField) {
    AutostartEntry entry(dir / "autostart", "/opt/kalimo/kalimo");
    const SiteSetting rule{"WEB_SITE", [](std::string_view text) -> std::string {
                               const std::string t(text);
                               if (t.rfind("http://", 0) == 0 || t.rfind("https://", 0) == 0) return t;
                               return t.find("://") == std::string::npos && !t.empty() ? "http://" + t : "";
                           }};
    struct Case {
        const char* typed;
        bool ok;
        const char* stored;  // "" = no key
    };
    const Case cases[] = {
        {"  https://pages.example:8443  ", true, "https://pages.example:8443"},
        {"192.168.1.2:8000", true, "http://192.168.1.2:8000"},
        {"ftp://files.example", false, "http://192.168.1.2:8000"},  // refused: the last value stays
        {"   ", true, ""},
    };
    for (const Case& c : cases) {
        SettingsChoices choices = openSettings(settings, entry, &rule);
        choices.webSite = c.typed;
        choices.closeExits = !c.ok;
        const auto r = applySettings(settings, entry, choices, &rule);
        EXPECT_EQ(r.ok, c.ok) << c.typed;
        EXPECT_EQ(r.field, c.ok ? SettingsField::None : SettingsField::WebSite) << c.typed;
        EXPECT_EQ(settings.store().readString(kConfigSection, "WEB_SITE"), c.stored) << c.typed;
        EXPECT_EQ(openSettings(settings, entry, &rule).webSite, c.stored) << c.typed;
        EXPECT_FALSE(settings.closeEndsProgram()) << c.typed << ": a refused field writes nothing else";
    }
}

// The lock command field: checked by the rule, a refused command leaves every key as it was
// (the site typed beside it too), an empty field deletes the key.
TEST_F(SettingsWindowTest, LockCommandField) {
    AutostartEntry entry(dir / "autostart", "/opt/kalimo/kalimo");
    const SiteSetting site{"WEB_SITE", [](std::string_view text) { return std::string(text); }};
    const LockCommandSetting lock{"LOCK_COMMAND", 4096, [](const std::string& command) -> std::string {
                                      return command.rfind("bad", 0) == 0 ? "找不到锁屏程序：" + command : "";
                                  }};
    struct Case {
        const char* typed;
        bool ok;
        const char* stored;  // "" = no key
    };
    const Case cases[] = {
        {"  i3lock -c 000000 ", true, "i3lock -c 000000"},
        {"badlock", false, "i3lock -c 000000"},
        {"\"/opt/my lock\" --now", true, "\"/opt/my lock\" --now"},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        SettingsChoices choices = openSettings(settings, entry, &site, &lock);
        choices.lockCommand = c.typed;
        choices.webSite = c.ok ? "" : "http://typed.example";
        choices.closeExits = !c.ok;
        const auto r = applySettings(settings, entry, choices, &site, &lock);
        EXPECT_EQ(r.ok, c.ok) << c.typed;
        EXPECT_EQ(r.field, c.ok ? SettingsField::None : SettingsField::LockCommand) << c.typed;
        if (!c.ok) {
            EXPECT_EQ(r.message, "找不到锁屏程序：badlock");
        }
        EXPECT_EQ(settings.store().readString(kConfigSection, "LOCK_COMMAND"), c.stored) << c.typed;
        EXPECT_EQ(openSettings(settings, entry, &site, &lock).lockCommand, c.stored) << c.typed;
        EXPECT_EQ(settings.store().readString(kConfigSection, "WEB_SITE"), "") << c.typed;
        EXPECT_FALSE(settings.closeEndsProgram()) << c.typed;
    }
    // The tool's way: the same rule, alone.
    EXPECT_FALSE(applyLockCommand(settings, lock, "badlock").ok);
    EXPECT_TRUE(applyLockCommand(settings, lock, "xsecurelock").ok);
    EXPECT_EQ(settings.store().readString(kConfigSection, "LOCK_COMMAND"), "xsecurelock");
    // A settings file that cannot be written is said, not taken for success.
    fs::remove(dir / "cfty.xl");
    fs::create_directories(dir / "cfty.xl");
    const auto r = applyLockCommand(settings, lock, "i3lock");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("保存锁屏命令失败"), std::string::npos) << r.message;
}

TEST_F(SettingsWindowTest, CloseHintConfirm) {
    struct Case {
        bool exit, dontAsk;
        bool actionAfter, hintAfter;
    } cases[] = {{false, true, false, false}, {true, true, true, false}, {true, false, true, true}, {false, false, false, true}};
    for (const Case& c : cases) {
        test::writeText(dir / "cfty.xl", "[CONFIG]\r\nAppCloseHint=1\r\nAppCloseAction=1\r\n");
        CloseHintModel hint;
        EXPECT_FALSE(hint.mayClose());
        EXPECT_FALSE(hint.exitChosen);
        EXPECT_TRUE(hint.dontAskAgain);
        hint.exitChosen = c.exit;
        hint.dontAskAgain = c.dontAsk;
        hint.confirm(settings);
        EXPECT_TRUE(hint.mayClose());
        EXPECT_EQ(settings.closeEndsProgram(), c.actionAfter);
        EXPECT_EQ(settings.closeHint(), c.hintAfter);
    }
}

}  // namespace
}  // namespace kalimo
