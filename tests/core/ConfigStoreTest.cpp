#include "core/ConfigStore.h"
#include "core/FileIO.h"
#include "core/TextCodec.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace kalimo {
namespace {
using test::TempDir;

TEST(ConfigStoreTest, ReadingRules) {
    struct Case {
        const char* file;  // UTF-8 content; nullptr: no file
        const char* section;
        const char* key;
        int expectedInt;   // with default -7
        const char* expectedString;  // with default "def"
    } cases[] = {
        {nullptr, "CONFIG", "VOLUME", -7, "def"},                            // missing file
        {"[CONFIG]\r\nVOLUME=40\r\n", "CONFIG", "VOLUME", 40, "40"},
        {"[config]\nvolume = 40 \n", "CONFIG", "VOLUME", 40, "40"},          // names ignore case, blanks trimmed
        {"[CONFIG]\nW_TIME=12abc\n", "CONFIG", "W_TIME", 12, "12abc"},       // number at the start
        {"[CONFIG]\nW_TIME=abc\n", "CONFIG", "W_TIME", 0, "abc"},            // no number reads 0
        {"[CONFIG]\nW_TIME=-3\n", "CONFIG", "W_TIME", -3, "-3"},
        {"[CONFIG]\nW_TIME=99999999999\n", "CONFIG", "W_TIME", 2147483647, "99999999999"},
        {"[CONFIG]\nW_TIME=\n", "CONFIG", "W_TIME", 0, ""},                  // present but empty
        {"[CONFIG]\nA=1\n", "CONFIG", "B", -7, "def"},                       // missing key
        {"[OTHER]\nA=1\n", "CONFIG", "A", -7, "def"},                        // missing section
        {"[CONFIG]\nA=1\nA=2\n", "CONFIG", "A", 1, "1"},                     // first occurrence wins
        {"[CONFIG]\nURL=http://h/p?a=b\n", "CONFIG", "URL", 0, "http://h/p?a=b"},  // '=' in a value
        {"[CONFIG]\r\nLAST_SEL_1=我的相册\r\n", "CONFIG", "LAST_SEL_1", 0, "我的相册"},
        {"garbage\n[CONFIG\nA=5\n", "CONFIG", "A", 5, "5"},                  // damaged lines are skipped
    };
    for (const auto& c : cases) {
        TempDir dir;
        auto file = dir / "cfty.xl";
        if (c.file) test::writeText(file, utf8ToGb(c.file));
        ConfigStore store(file);
        EXPECT_EQ(store.readInt(c.section, c.key, -7), c.expectedInt) << (c.file ? c.file : "(none)");
        EXPECT_EQ(store.readString(c.section, c.key, "def"), c.expectedString) << (c.file ? c.file : "(none)");
    }
}

TEST(ConfigStoreTest, ReadStringIsCutToCapacity) {
    TempDir dir;
    ConfigStore store(dir / "a.ini");
    ASSERT_TRUE(store.writeString("S", "K", std::string(300, 'x')));
    EXPECT_EQ(store.readString("S", "K").size(), 259u);
    ASSERT_TRUE(store.writeString("S", "K", "相册相册"));
    EXPECT_EQ(store.readString("S", "K", "", 3), "相册");  // characters, never half of one
}

TEST(ConfigStoreTest, ChineseValuesAreStoredAsGb18030) {
    TempDir dir;
    auto file = dir / "cfty.xl";
    ConfigStore store(file);
    ASSERT_TRUE(store.writeString("CONFIG", "LAST_SEL_1", "我的相册"));
    const std::string gb = "\xCE\xD2\xB5\xC4\xCF\xE0\xB2\xE1";  // 我的相册 in GB18030
    EXPECT_EQ(test::readText(file), "[CONFIG]\r\nLAST_SEL_1=" + gb + "\r\n");
    EXPECT_EQ(store.readString("CONFIG", "LAST_SEL_1"), "我的相册");
    // Characters outside GBK survive too.
    ASSERT_TRUE(store.writeString("CONFIG", "LAST_SEL_2", "𠀀 €"));
    EXPECT_EQ(store.readString("CONFIG", "LAST_SEL_2"), "𠀀 €");
}

TEST(ConfigStoreTest, WritesKeepOtherLinesAndCreateWhatIsMissing) {
    TempDir dir;
    auto file = dir / "cfty.xl";
    test::writeText(file, "; note\r\n[CONFIG]\r\nvolume=3\r\nW_TIME=2\r\n\r\n[DownLoad]\r\nDL_1=x\r\n");
    ConfigStore store(file);
    ASSERT_TRUE(store.writeInt("config", "VOLUME", 70));      // replaces in place, keeps the stored name
    ASSERT_TRUE(store.writeInt("CONFIG", "P_TIME", -1));      // appended to its section
    ASSERT_TRUE(store.writeString("NEW", "K", " v "));        // new section at the end
    EXPECT_EQ(test::readText(file),
              "; note\r\n[CONFIG]\r\nvolume=70\r\nW_TIME=2\r\nP_TIME=-1\r\n\r\n[DownLoad]\r\nDL_1=x\r\n"
              "[NEW]\r\nK=v\r\n");
}

TEST(ConfigStoreTest, DeletingIsHarmlessWhenMissing) {
    TempDir dir;
    auto file = dir / "cfty.xl";
    ConfigStore store(file);
    EXPECT_TRUE(store.deleteKey("CONFIG", "AutoBoot"));
    EXPECT_FALSE(std::filesystem::exists(file));  // no file is made for nothing

    test::writeText(file, "[CONFIG]\nAutoBoot=1\nMUSIC=1\n");
    auto before = std::filesystem::last_write_time(file);
    EXPECT_TRUE(store.deleteKey("CONFIG", "Missing"));
    EXPECT_TRUE(store.deleteKey("Nowhere", "MUSIC"));
    EXPECT_EQ(test::readText(file), "[CONFIG]\nAutoBoot=1\nMUSIC=1\n");  // untouched
    EXPECT_EQ(std::filesystem::last_write_time(file), before);
    EXPECT_TRUE(store.deleteKey("config", "autoboot"));
    EXPECT_EQ(store.readInt("CONFIG", "AutoBoot", 0), 0);
    EXPECT_EQ(store.readInt("CONFIG", "MUSIC", 0), 1);
}

TEST(ConfigStoreTest, LineBreaksInAValueCannotAddKeys) {
    TempDir dir;
    ConfigStore store(dir / "cfty.xl");
    // A file name may carry line breaks; written as a value it must stay one value.
    ASSERT_TRUE(store.writeString("CONFIG", "LAST_SEL_1", "a\r\n[DownLoad]\nDL_1=1,http://evil,x"));
    EXPECT_EQ(store.readString("DownLoad", "DL_1"), "");
    EXPECT_EQ(store.load().sections(), std::vector<std::string>{"CONFIG"});
    EXPECT_EQ(store.readString("CONFIG", "LAST_SEL_1"), "a  [DownLoad] DL_1=1,http://evil,x");
}

TEST(ConfigStoreTest, AFileThatCannotBeReadIsNotReplaced) {
    TempDir dir;
    auto file = dir / "cfty.xl";
    // Larger than any settings file: read as damaged (all defaults) and never overwritten by a
    // file holding only the one new key.
    test::writeText(file, "[CONFIG]\nMUSIC=1\n");
    std::filesystem::resize_file(file, kMaxIniBytes + 1);
    ConfigStore store(file);
    EXPECT_EQ(store.readInt("CONFIG", "MUSIC", 0), 0);
    EXPECT_FALSE(store.writeString("CONFIG", "VOLUME", "5"));
    EXPECT_EQ(std::filesystem::file_size(file), kMaxIniBytes + 1);
}

// A settings file kept elsewhere and linked in stays linked: writes go to the file the link leads
// to (through a chain of links too), and a link that leads nowhere is not replaced by a file.
TEST(ConfigStoreTest, WritesGoThroughALinkToItsTarget) {
    namespace fs = std::filesystem;
    TempDir dir;
    fs::create_directory(dir / "dotfiles");
    test::writeText(dir / "dotfiles" / "cfty.xl", "[CONFIG]\nMUSIC=1\n");
    fs::create_symlink("dotfiles/cfty.xl", dir / "middle.xl");
    fs::create_symlink("middle.xl", dir / "cfty.xl");
    ConfigStore store(dir / "cfty.xl");
    ASSERT_TRUE(store.writeString("CONFIG", "VOLUME", "5"));
    EXPECT_TRUE(fs::is_symlink(dir / "cfty.xl"));
    EXPECT_TRUE(fs::is_symlink(dir / "middle.xl"));
    EXPECT_EQ(ConfigStore(dir / "dotfiles" / "cfty.xl").readInt("CONFIG", "VOLUME", 0), 5);
    EXPECT_EQ(ConfigStore(dir / "dotfiles" / "cfty.xl").readInt("CONFIG", "MUSIC", 0), 1);

    fs::create_symlink(dir / "nowhere.xl", dir / "dangling.xl");
    ConfigStore dangling(dir / "dangling.xl");
    EXPECT_FALSE(dangling.writeString("CONFIG", "VOLUME", "5"));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.xl"));
    EXPECT_FALSE(fs::exists(dir / "nowhere.xl"));
}

TEST(ConfigStoreTest, OverlappingWritersLoseNoKey) {
    TempDir dir;
    auto file = dir / "cfty.xl";
    // Writers of one file started from different sessions (a login, cron, a display manager):
    // each has its own runtime folder, or none at all.
    constexpr int kProcesses = 8, kKeys = 50;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const std::filesystem::path runtime = dir / ("runtime" + std::to_string(p));
        std::filesystem::create_directory(runtime);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (p % 2) ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            else ::unsetenv("XDG_RUNTIME_DIR");
            ConfigStore store(file);
            bool ok = true;
            for (int k = 0; k < kKeys; ++k)
                ok = store.writeInt("P" + std::to_string(p % 2), "K" + std::to_string(p) + "_" + std::to_string(k), k) && ok;
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ConfigStore store(file);
    IniDocument doc = store.load();
    int found = 0;
    for (int p = 0; p < kProcesses; ++p)
        for (int k = 0; k < kKeys; ++k) {
            auto value = doc.get("P" + std::to_string(p % 2), "K" + std::to_string(p) + "_" + std::to_string(k));
            if (value && *value == std::to_string(k)) ++found;
        }
    EXPECT_EQ(found, kProcesses * kKeys);
    // The lock is the folder's own: no lock file and no temporary file is left behind, neither
    // beside the file nor in any runtime folder.
    std::set<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
        if (e.is_regular_file()) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"cfty.xl"}));
}

TEST(ConfigStoreTest, LockFilesOfEarlierVersionsGoAndPlantedOnesAreLeftAlone) {
    TempDir dir;
    // An empty lock file an earlier version left beside the file goes at the next write; a link
    // planted under such a name is never followed, created through or removed.
    test::writeText(dir / ".cfty.xl.lock", "");
    std::filesystem::create_symlink(dir / "elsewhere", dir / ".msc.xl.lock");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ConfigStore(dir / "cfty.xl").writeString("CONFIG", "A", "1"));
    EXPECT_TRUE(ConfigStore(dir / "msc.xl").writeString("CONFIG", "B", "2"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / ".cfty.xl.lock")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / ".msc.xl.lock"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / "elsewhere")));
    EXPECT_EQ(ConfigStore(dir / "msc.xl").readString("CONFIG", "B"), "2");
}

TEST(ConfigStoreTest, AWriteKeepsEveryLineItDoesNotChangeByteForByte) {
    TempDir dir;
    auto file = dir / "cfty.xl";
    // Bytes that are not GB18030 (a lone lead byte, a lead byte before a line break), in a key and
    // in values; LF and CRLF endings mixed; blanks around '='; no line break at the end.
    const std::string stored =
        "; \x81 note\n[CONFIG]\r\nK\x81=v\r\nNAME = a\xFF b\nVOLUME =  3\r\n[DownLoad]\nDL_1=\xCE\xD2\x81";
    test::writeText(file, stored);
    ConfigStore store(file);
    ASSERT_TRUE(store.writeInt("CONFIG", "VOLUME", 70));
    EXPECT_EQ(test::readText(file),
              "; \x81 note\n[CONFIG]\r\nK\x81=v\r\nNAME = a\xFF b\nVOLUME =  70\r\n[DownLoad]\nDL_1=\xCE\xD2\x81");
    // A new key after a last line without a break; a changed value keeps its key's raw bytes.
    ASSERT_TRUE(store.writeString("DownLoad", "FLAG", "1"));
    ASSERT_TRUE(store.writeString("CONFIG", "K\xEF\xBF\xBD", "w"));  // the key as it reads back
    EXPECT_EQ(test::readText(file),
              "; \x81 note\n[CONFIG]\r\nK\x81=w\r\nNAME = a\xFF b\nVOLUME =  70\r\n[DownLoad]\nDL_1=\xCE\xD2\x81\r\n"
              "FLAG=1\r\n");
    ASSERT_TRUE(store.deleteKey("DownLoad", "FLAG"));
    ASSERT_TRUE(store.writeInt("CONFIG", "VOLUME", 3));
    ASSERT_TRUE(store.writeString("CONFIG", "K\xEF\xBF\xBD", "v"));
    EXPECT_EQ(test::readText(file), stored + "\r\n");  // the break added before FLAG stays
}

TEST(ConfigStoreTest, NamesTheFileCannotHoldAreRefused) {
    TempDir dir;
    auto file = dir / "cfty.xl";
    test::writeText(file, "[CONFIG]\r\nA=1\r\n");
    const std::pair<const char*, const char*> refused[] = {
        {"CONFIG", "A=B"}, {"X]Y", "K"}, {"X\nY", "K"}, {"X\r", "K"}, {"CONFIG", "K\nL"},
        {"", "K"}, {" ", "K"}, {"CONFIG", ""}, {"[X", "K"}, {"CONFIG", "[K"}, {"CONFIG", ";K"}, {"X=Y", "K"},
    };
    ConfigStore store(file);
    for (const auto& [section, key] : refused) {
        const ConfigWrite written = store.writeString(section, key, "2");
        EXPECT_FALSE(written) << section << " / " << key;
        EXPECT_EQ(written.status, ConfigWrite::Status::BadName) << section << " / " << key;
        EXPECT_NE(written.message.find("name"), std::string::npos) << written.message;
    }
    EXPECT_EQ(test::readText(file), "[CONFIG]\r\nA=1\r\n");
    // Names that merely look odd are fine and read back as themselves.
    for (const auto& [section, key] : {std::pair<const char*, const char*>{"A[B", "a[b"}, {"S;", "a b"}}) {
        ASSERT_TRUE(store.writeString(section, key, "v")) << section << key;
        EXPECT_EQ(store.readString(section, key), "v") << section << key;
    }
}

TEST(ConfigStoreTest, ASettingsFileThatIsAFifoNeitherBlocksNorIsReplaced) {
    TempDir dir;
    auto file = dir / "cfty.xl";
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        ::alarm(5);
        ConfigStore store(file);
        FileReadStatus status;
        store.load(&status);
        const ConfigWrite written = store.writeString("CONFIG", "A", "1");
        const bool ok = store.readInt("CONFIG", "A", 7) == 7 && status.problem == FileReadProblem::NotRegular &&
                        written.status == ConfigWrite::Status::CannotRead &&
                        written.message.find("not a regular file") != std::string::npos &&
                        store.deleteKey("CONFIG", "A").status == ConfigWrite::Status::CannotRead;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "blocked or answered wrongly";
    EXPECT_TRUE(std::filesystem::is_fifo(file));
}

}  // namespace
}  // namespace kalimo
