#include "core/Startup.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>
#include <fstream>

namespace kalimo {
namespace {
namespace fs = std::filesystem;
using test::TempDir;

TEST(StartupTest, ProgramDirectory) {
    struct Case {
        const char* exe;
        const char* home;
        const char* dir;
    } cases[] = {
        {"/opt/kalimo/kalimo", nullptr, "/opt/kalimo"},
        {"/opt/kalimo/Debug/kalimo", nullptr, "/opt/kalimo"},
        {"/opt/Debug/kalimo/Debug/kalimo", nullptr, "/opt/kalimo"},  // every one of them
        {"/opt/Debugger/kalimo", nullptr, "/opt/Debugger"},           // whole folder names only
        {"/opt/kalimo/kalimo", "", "/opt/kalimo"},                    // empty KALIMO_HOME is unset
        {"/opt/kalimo/Debug/kalimo", "/home/u/kalimo/", "/home/u/kalimo"},
        {"/opt/kalimo/kalimo", "/home/u/./a/../k", "/home/u/k"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(programDirectoryFor(c.exe, c.home), fs::path(c.dir)) << c.exe << " " << (c.home ? c.home : "-");
}

TEST(StartupTest, CommonStartupSetsPathsAndMakesDataDirectories) {
    TempDir dir;
    for (auto [screen, width] : {std::pair{1280, 1060}, std::pair{1024, 1024}, std::pair{1025, 1060}}) {
        AppContext ctx;
        StartupInput in;
        in.executable = "/opt/kalimo/kalimo";
        in.kalimoHome = dir.path().c_str();
        in.commandLine = "/opt/kalimo/kalimo ,-Hide";
        in.screenWidth = screen;
        const RoleRequest& role = commonStartup(ctx, in);
        EXPECT_EQ(ctx.mainWidth, width);
        EXPECT_EQ(ctx.mainHeight, 680);
        EXPECT_TRUE(role.hidden);
        EXPECT_EQ(ctx.executableName, "kalimo");
        EXPECT_EQ(ctx.programDir, dir.path());
        EXPECT_EQ(ctx.configFile, dir / "cfty.xl");
        EXPECT_EQ(ctx.albumMusicFile, dir / "TempAlbumMp3.mp3");
        EXPECT_EQ(ctx.webBase, "");  // no site until the content-site setting is applied
    }
    for (const char* name : {"屏保相册", "动画", "墙纸", "截图", "模板", "相册模板", "主题", "主题制作"})
        EXPECT_TRUE(fs::is_directory(dir / "Data" / name)) << name;
}

TEST(StartupTest, DataDirectoryFailuresAreIgnored) {
    TempDir dir;
    test::writeText(dir / "Data", "a file where the folder should be");
    AppContext ctx;
    setPaths(ctx, dir.path());
    createDataDirectories(ctx);  // must not throw
    EXPECT_TRUE(fs::is_regular_file(dir / "Data"));
}

TEST(StartupTest, TemporaryFilesOfTheProgramDirectory) {
    TempDir dir, outside;
    AppContext ctx;
    setPaths(ctx, dir.path());
    for (const char* name : {"TmpCheck1.tmp", "TmpCheck2.tmp", "TempAlbumMp3.mp3", "ScreenSave.ini",
                             "Photo.ini", "biTmp__1.swf", "BITMP__2.SWF", "bitmp__", "xbiTmp__1.swf",
                             "cfty.xl", "msc.xl"})
        test::writeText(dir / name, "x");
    fs::create_directory(dir / "biTmp__dir");
    fs::create_directory(dir / "sub");
    test::writeText(dir / "sub" / "biTmp__3.swf", "x");
    test::writeText(outside / "biTmp__target.swf", "keep");
    fs::create_symlink(outside / "biTmp__target.swf", dir / "biTmp__link.swf");
    fs::create_directory_symlink(outside.path(), dir / "biTmp__linkdir");

    deleteShowFiles(ctx);
    for (const char* name : {"TmpCheck1.tmp", "TmpCheck2.tmp", "TempAlbumMp3.mp3", "ScreenSave.ini", "Photo.ini"})
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    EXPECT_TRUE(fs::exists(dir / "biTmp__1.swf"));  // the clips are the second list

    deleteTemporaryFiles(ctx);
    for (const char* name : {"biTmp__1.swf", "BITMP__2.SWF", "bitmp__", "biTmp__link.swf", "biTmp__linkdir"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / name))) << name;
    for (const char* name : {"xbiTmp__1.swf", "cfty.xl", "msc.xl", "biTmp__dir", "sub/biTmp__3.swf"})
        EXPECT_TRUE(fs::exists(dir / name)) << name;
    // Links were removed, never followed.
    EXPECT_EQ(test::readText(outside / "biTmp__target.swf"), "keep");

    deleteTemporaryFiles(ctx);  // nothing left to delete: harmless
}

struct MainRoleFixture : ::testing::Test {
    TempDir dir;
    AppContext ctx;
    std::vector<std::string> calls;
    MainRoleHooks hooks;

    void SetUp() override {
        StartupInput in;
        in.executable = "/opt/kalimo/kalimo";
        in.kalimoHome = dir.path().c_str();
        in.commandLine = "/opt/kalimo/kalimo";
        commonStartup(ctx, in);
        hooks.acquireInstance = [this](const std::string& name, std::string*) {
            calls.push_back("guard " + name);
            return platform::InstanceGuard::Taken;
        };
        hooks.startThreads = [this](AppContext&) {
            calls.push_back("threads");
            return std::string();
        };
        hooks.buildChecksumTable = [this](AppContext&) { calls.push_back("checksum"); };
    }
};

TEST_F(MainRoleFixture, SequenceClearsTheLeftoversOfAnEarlierRun) {
    test::writeText(dir / "cfty.xl",
                    "[CONFIG]\r\nTHEME_PATH= /home/u/themes \r\nAppFlatExitStatus=9\r\nVOLUME=30\r\n"
                    "[DownLoad]\r\nFLAG=1\r\nDL_1=1,http://h/a.sc_,a.sc_\r\nDL_2=\r\nDL_20=x\r\nDL_21=y\r\n");
    test::writeText(dir / "TmpCheck1.tmp", "x");
    test::writeText(dir / "ScreenSave.ini", "x");
    test::writeText(dir / "biTmp__1.swf", "x");

    MainRoleResult r = startMainRole(ctx, hooks);
    EXPECT_EQ(r.state, MainRoleStart::Ready);
    EXPECT_EQ(calls, (std::vector<std::string>{"guard KALIMO_ACTIVE", "threads", "checksum"}));
    EXPECT_EQ(ctx.hideState, 0);
    EXPECT_EQ(ctx.themePath, "/home/u/themes");
    EXPECT_FALSE(fs::exists(dir / "TmpCheck1.tmp"));
    EXPECT_FALSE(fs::exists(dir / "ScreenSave.ini"));
    EXPECT_TRUE(fs::exists(dir / "biTmp__1.swf"));  // clips go after a show, not at start

    ConfigStore config(ctx.configFile);
    IniDocument doc = config.load();
    EXPECT_FALSE(doc.get("CONFIG", "AppFlatExitStatus"));
    EXPECT_EQ(doc.get("CONFIG", "VOLUME"), "30");
    EXPECT_FALSE(doc.get("DownLoad", "FLAG"));
    EXPECT_FALSE(doc.get("DownLoad", "DL_1"));
    EXPECT_FALSE(doc.get("DownLoad", "DL_20"));
    EXPECT_EQ(doc.get("DownLoad", "DL_2"), "");   // empty keys are left as they are
    EXPECT_EQ(doc.get("DownLoad", "DL_21"), "y"); // only the twenty queue slots
}

TEST_F(MainRoleFixture, HiddenStart) {
    ctx.role = dispatchRole("/opt/kalimo/kalimo ,-Hide");
    EXPECT_EQ(startMainRole(ctx, hooks).state, MainRoleStart::Ready);
    EXPECT_EQ(ctx.hideState, 1);
}

TEST_F(MainRoleFixture, FreshInstallWritesNoConfigFile) {
    EXPECT_EQ(startMainRole(ctx, hooks).state, MainRoleStart::Ready);
    EXPECT_FALSE(fs::exists(dir / "cfty.xl"));
}

TEST_F(MainRoleFixture, SecondCopyTouchesNothing) {
    test::writeText(dir / "TempAlbumMp3.mp3", "the running copy plays this");
    test::writeText(dir / "cfty.xl", "[DownLoad]\r\nFLAG=1\r\n");
    // Held by a running copy, or no safe place for the guard (said, never silent).
    for (const auto guard : {platform::InstanceGuard::Held, platform::InstanceGuard::Unusable}) {
        hooks.acquireInstance = [guard](const std::string&, std::string* why) {
            *why = "/tmp/kalimo-0 belongs to another user";
            return guard;
        };
        const MainRoleResult r = startMainRole(ctx, hooks);
        EXPECT_EQ(r.state, guard == platform::InstanceGuard::Held ? MainRoleStart::AlreadyRunning
                                                                  : MainRoleStart::GuardFailed);
        if (guard == platform::InstanceGuard::Unusable) {
            EXPECT_EQ(r.error, "/tmp/kalimo-0 belongs to another user");
        }
        EXPECT_TRUE(calls.empty());
        EXPECT_TRUE(fs::exists(dir / "TempAlbumMp3.mp3"));
        EXPECT_EQ(test::readText(dir / "cfty.xl"), "[DownLoad]\r\nFLAG=1\r\n");
    }
}

TEST_F(MainRoleFixture, ThreadFailureStopsTheSequence) {
    hooks.startThreads = [](AppContext&) { return std::string("建立线程错误1！"); };
    test::writeText(dir / "cfty.xl", "[CONFIG]\r\nAppFlatExitStatus=9\r\n");
    MainRoleResult r = startMainRole(ctx, hooks);
    EXPECT_EQ(r.state, MainRoleStart::ThreadFailed);
    EXPECT_EQ(r.error, "建立线程错误1！");
    EXPECT_TRUE(calls.empty() || calls.back() != "checksum");
    EXPECT_EQ(ConfigStore(ctx.configFile).readInt("CONFIG", "AppFlatExitStatus", 0), 9);
}

}  // namespace
}  // namespace kalimo

namespace kalimo {
namespace {
namespace fs = std::filesystem;

TEST(StartupTest, InstalledCopyKeepsItsDataInTheUsersDataFolder) {
    test::TempDir dir;
    const fs::path exe = dir.path() / "usr" / "bin" / "kalimo";
    fs::create_directories(dir.path() / "usr" / "share" / "kalimo");
    EXPECT_EQ(sharedDataDirFor(exe), dir.path() / "usr" / "share" / "kalimo");
    EXPECT_EQ(programDirectoryFor(exe, nullptr, "/x/data", "/home/u"), fs::path("/x/data/kalimo"));
    EXPECT_EQ(programDirectoryFor(exe, nullptr, nullptr, "/home/u"), fs::path("/home/u/.local/share/kalimo"));
    EXPECT_EQ(programDirectoryFor(exe, nullptr, "relative/data", "/home/u"), fs::path("/home/u/.local/share/kalimo"));
    EXPECT_EQ(programDirectoryFor(exe, "/k", "/x/data", "/home/u"), fs::path("/k"));  // KALIMO_HOME still wins
    // A build folder has no share/kalimo beside it and stays the program folder.
    const fs::path built = dir.path() / "build" / "app" / "kalimo";
    fs::create_directories(built.parent_path());
    EXPECT_TRUE(sharedDataDirFor(built).empty());
    EXPECT_EQ(programDirectoryFor(built, nullptr, "/x/data", "/home/u"), built.parent_path());
}

TEST(StartupTest, SharedDataIsCopiedInOnceAndNeverOverTheUsersFiles) {
    test::TempDir dir;
    const fs::path shared = dir.path() / "share";
    const fs::path user = dir.path() / "user";
    fs::create_directories(shared / "Data" / "屏保相册");
    fs::create_directories(user / "Data" / "屏保相册");
    std::ofstream(shared / "Data" / "屏保相册" / "演示相册.sc_") << "demo";
    std::ofstream(shared / "Data" / "屏保相册" / "mine.sc_") << "shared copy";
    std::ofstream(user / "Data" / "屏保相册" / "mine.sc_") << "user's own";
    EXPECT_EQ(seedFromSharedData(shared, user), 1);
    EXPECT_EQ(test::readText(user / "Data" / "屏保相册" / "mine.sc_"), "user's own");
    EXPECT_EQ(test::readText(user / "Data" / "屏保相册" / "演示相册.sc_"), "demo");
    fs::remove(user / "Data" / "屏保相册" / "演示相册.sc_");
    EXPECT_EQ(seedFromSharedData(shared, user), 0);  // deleted by the user: stays deleted
    EXPECT_FALSE(fs::exists(user / "Data" / "屏保相册" / "演示相册.sc_"));
}

TEST(StartupTest, SettingsThatCannotBeReadAreSaid) {
    test::TempDir dir;
    EXPECT_EQ(settingsFileProblem(dir / "cfty.xl"), "") << "a first start has none yet";
    test::writeText(dir / "cfty.xl", "[CONFIG]\r\nW_TIME=5\r\n");
    EXPECT_EQ(settingsFileProblem(dir / "cfty.xl"), "");
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    for (const auto& [name, reason] : std::vector<std::pair<std::string, std::string>>{
             {"folder", "not a regular file"}, {"fifo", "not a regular file"}}) {
        const std::string said = settingsFileProblem(dir / name);
        EXPECT_NE(said.find(reason), std::string::npos) << said;
        EXPECT_NE(said.find("默认设置"), std::string::npos) << said;
    }
}

}  // namespace
}  // namespace kalimo
