// The launch decision and the preview checks as tables: type × Flash player × file list × file on
// disk, and the requests that must change nothing.
#include "saver/SaverLaunch.h"

#include "core/Settings.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace kalimo {
namespace {

namespace fs = std::filesystem;

SaverFileList listOf(std::vector<std::string> names, const std::string& current) {
    SaverFileList list;
    list.entries = {kNoFileEntry, kRandomFileEntry};
    for (auto& n : names) list.entries.push_back(n);
    for (std::size_t i = 0; i < list.entries.size(); ++i)
        if (list.entries[i] == current) list.current = int(i);
    return list;
}

LaunchInput inputFor(int type, FlashState flash, SaverFileList files, std::set<fs::path> existing) {
    LaunchInput in;
    in.saverType = type;
    in.flash = flash;
    in.files = std::move(files);
    in.albumDir = "/data/albums";
    in.flashDir = "/data/flash";
    in.fileExists = [existing](const fs::path& f) { return existing.count(f) > 0; };
    return in;
}

TEST(SaverLaunchTest, DecisionTable) {
    const fs::path album = "/data/albums/Spring.sc_";
    const fs::path movie = "/data/flash/Fish.swf";
    struct Case {
        const char* name;
        int type;
        FlashState flash;
        SaverFileList files;
        std::set<fs::path> existing;
        LaunchAction action;
        fs::path file;
    };
    const std::vector<Case> cases{
        {"album chosen and present", kSaverAlbum, FlashState::Missing, listOf({"Spring"}, "Spring"), {album},
         LaunchAction::Album, album},
        {"album missing on disk", kSaverAlbum, FlashState::Available, listOf({"Spring"}, "Spring"), {},
         LaunchAction::NothingToShow, album},
        {"album list on 无", kSaverAlbum, FlashState::Available, listOf({"Spring"}, "无"), {album},
         LaunchAction::NothingToShow, {}},
        {"album list without files", kSaverAlbum, FlashState::Available, listOf({}, "随机"), {},
         LaunchAction::NothingToShow, {}},
        {"album list empty", kSaverAlbum, FlashState::Available, SaverFileList{}, {}, LaunchAction::NothingToShow, {}},
        {"flash chosen, player present", kSaverFlash, FlashState::Available, listOf({"Fish"}, "Fish"), {movie},
         LaunchAction::Flash, movie},
        {"flash without a player", kSaverFlash, FlashState::Missing, listOf({"Fish"}, "Fish"), {movie},
         LaunchAction::NothingToShow, {}},
        {"flash before the probe answered", kSaverFlash, FlashState::Unknown, listOf({"Fish"}, "Fish"), {movie},
         LaunchAction::Retry, {}},
        {"flash file missing", kSaverFlash, FlashState::Available, listOf({"Fish"}, "Fish"), {}, LaunchAction::NothingToShow,
         movie},
        {"channel with list on 无", kSaverChannel, FlashState::Missing, listOf({}, "无"), {}, LaunchAction::Channel, {}},
        {"channel with an empty list", kSaverChannel, FlashState::Unknown, SaverFileList{}, {}, LaunchAction::Channel, {}},
        {"a name that would leave the folder", kSaverAlbum, FlashState::Available, listOf({"../../etc/x"}, "../../etc/x"),
         {fs::path("/data/albums/../../etc/x.sc_")}, LaunchAction::NothingToShow, {}},
    };
    for (const Case& c : cases) {
        const LaunchDecision d = decideLaunch(inputFor(c.type, c.flash, c.files, c.existing));
        EXPECT_EQ(d.action, c.action) << c.name;
        EXPECT_EQ(d.file, c.file) << c.name;
    }
}

TEST(SaverLaunchTest, RequestsDuringAShowOrOnALockedSessionChangeNothing) {
    LaunchInput in = inputFor(kSaverChannel, FlashState::Available, listOf({}, "无"), {});
    in.saverRunning = true;
    EXPECT_EQ(decideLaunch(in).action, LaunchAction::Ignore);
    in.saverRunning = false;
    in.launchUnderWay = true;
    EXPECT_EQ(decideLaunch(in).action, LaunchAction::Ignore);
    in.launchUnderWay = false;
    in.sessionLocked = true;
    EXPECT_EQ(decideLaunch(in).action, LaunchAction::RestartIdle);
}

TEST(SaverLaunchTest, RandomPicksEveryFileAndLeavesTheSelection) {
    const std::vector<std::string> names{"A", "B", "C"};
    std::set<fs::path> existing;
    for (const auto& n : names) existing.insert(fs::path("/data/albums") / (n + ".sc_"));
    LaunchInput in = inputFor(kSaverAlbum, FlashState::Missing, listOf(names, "随机"), existing);
    std::map<fs::path, int> picked;
    for (std::uint32_t r = 0; r < 30; ++r) {
        in.random = r * 2654435761u;
        const LaunchDecision d = decideLaunch(in);
        ASSERT_EQ(d.action, LaunchAction::Album);
        ++picked[d.file];
    }
    EXPECT_EQ(picked.size(), 3u);
    EXPECT_EQ(in.files.currentText(), "随机");
}

TEST(SaverLaunchTest, PreviewChecksInOrder) {
    const fs::path album = "/data/albums/Spring.sc_";
    struct Case {
        const char* name;
        int type;
        FlashState flash;
        SaverFileList files;
        std::set<fs::path> existing;
        std::string message;
    };
    const std::vector<Case> cases{
        {"album ready", kSaverAlbum, FlashState::Missing, listOf({"Spring"}, "Spring"), {album}, ""},
        {"flash without a player comes first", kSaverFlash, FlashState::Missing, listOf({}, "无"), {},
         "预览失败!\n\n请先下载安装Flash播放器!"},
        {"list on 无", kSaverAlbum, FlashState::Available, listOf({"Spring"}, "无"), {album}, "请选择屏幕保护文件!"},
        {"file missing", kSaverAlbum, FlashState::Available, listOf({"Spring"}, "Spring"), {},
         "请确认选择的屏保文件位置是否正确!"},
        {"random with one file present", kSaverAlbum, FlashState::Available, listOf({"Gone", "Spring"}, "随机"), {album}, ""},
        {"channel needs nothing", kSaverChannel, FlashState::Missing, listOf({}, "无"), {}, ""},
    };
    for (const Case& c : cases) {
        const std::set<fs::path> existing = c.existing;
        EXPECT_EQ(previewProblem(c.type, c.flash, c.files, "/data/albums", "/data/flash",
                                 [&](const fs::path& f) { return existing.count(f) > 0; }),
                  c.message)
            << c.name;
    }
}

TEST(SaverLaunchTest, ShowMusicRule) {
    EXPECT_EQ(musicForShow(false, true), ShowMusic::Stop);
    EXPECT_EQ(musicForShow(false, false), ShowMusic::Stop);
    EXPECT_EQ(musicForShow(true, false), ShowMusic::Start);
    EXPECT_EQ(musicForShow(true, true), ShowMusic::Nothing);
}

TEST(SaverLaunchTest, LockCommandIsAnArgumentListNeverAShellLine) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"i3lock -n", {"i3lock", "-n"}},
        {"  \"/opt/my locker/lock\"  \"a b\"  c\\ d ", {"/opt/my locker/lock", "a b", "c d"}},
        {"sh -c 'x; y'", {"sh", "-c", "'x;", "y'"}},  // quotes of a shell mean nothing here
        {"lock $(rm -rf ~)", {"lock", "$(rm", "-rf", "~)"}},
        {"\"unclosed", {}},
        {"   ", {}},
        {"\"\" arg", {}},
    };
    for (const auto& [text, args] : cases) EXPECT_EQ(splitCommandArguments(text), args) << text;
}

}  // namespace
}  // namespace kalimo
