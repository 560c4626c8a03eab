// The album makers' rules: proposed names, typed names, the song check through a fake check
// process, and the make steps' messages in order.
#include "tools/AlbumMaker.h"

#include "core/ConfigStore.h"
#include "formats/AlbumFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace kalimo {
namespace {
namespace fs = std::filesystem;
using test::TempDir;

void touch(const fs::path& p) { test::writeText(p, "x"); }

TEST(AlbumMaker, ProposesTheFirstFreeName) {
    TempDir temp;
    struct Case {
        std::vector<std::string> existing;
        std::string templateName, proposed;
    } cases[] = {
        {{}, "Love.ef_", "Love"},
        {{"Love.sc_", "Love_1.sc_"}, "Love.ef_", "Love_2"},
        {{"Love.sc_", "Love_2.sc_"}, "Love.ef_", "Love_1"},
        {{"Love_1.sc_"}, "Love.ef_", "Love"},
        {{"春天.sc_"}, "春天.sc_", "春天_1"},
        {{}, ".ef_", ""},
    };
    for (const auto& c : cases) {
        const fs::path dir = temp / ("albums" + std::to_string(&c - cases));
        fs::create_directories(dir);
        for (const auto& e : c.existing) touch(dir / e);
        EXPECT_EQ(proposeAlbumName(dir, fs::path("/t") / c.templateName), c.proposed) << c.templateName;
    }
}

TEST(AlbumMaker, RefusesNamesThatWouldLeaveTheAlbumFolder) {
    const std::string longName(252, 'a');
    struct Case {
        std::string name;
        const char* message;
    } cases[] = {
        {"Love_2", ""},
        {"春天 2026", ""},
        {std::string(251, 'a'), ""},  // 251 + ".sc_" = 255
        {"", kMsgAlbumNameMissing},
        {"../Love", kMsgAlbumNameBad},
        {"a/b", kMsgAlbumNameBad},
        {".", kMsgAlbumNameBad},
        {"..", kMsgAlbumNameBad},
        {std::string("a\0b", 3), kMsgAlbumNameBad},
        {longName, kMsgAlbumNameLong},
    };
    for (const auto& c : cases) EXPECT_EQ(checkAlbumName(c.name), c.message) << c.name.size();
    EXPECT_EQ(checkAlbumName(std::string(251, 'a'), kNetworkAlbumExtension), kMsgAlbumNameLong);
}

// A check process that answers (or not) by writing the exchange file when it is "started".
struct FakeCheckProcess : Process {
    fs::path programDir;
    int answer = 0;  // 0: never answers
    RecordingProcess recorder;
    std::vector<RecordingProcess::Call>& calls = recorder.calls;
    std::optional<long> startSelf(const std::string& role) override {
        auto pid = recorder.startSelf(role);
        if (answer) ConfigStore(programDir / "TmpCheck1.tmp").writeString("CHECK", "Check_Flag", std::to_string(answer));
        return pid;
    }
    std::optional<long> startProgram(const std::string& p, const std::vector<std::string>& a) override {
        return recorder.startProgram(p, a);
    }
    bool openUrl(const std::string& u) override { return recorder.openUrl(u); }
    void endAfter(long pid, int ms) override { recorder.endAfter(pid, ms); }
};

TEST(AlbumMaker, SongCheckStatesFollowTheCheckFile) {
    TempDir temp;
    struct Case {
        int answer;
        AlbumSongCheck::State after;
        std::int64_t waited;  // by waitForAnswer
    } cases[] = {{2, AlbumSongCheck::Good, 0}, {3, AlbumSongCheck::Bad, 0}, {7, AlbumSongCheck::Bad, 0},
                 // "1": the process is up and trying the song; the answer is waited for that long.
                 {1, AlbumSongCheck::Checking, AlbumSongCheck::kWaitMs + 1},
                 // Silent: the process never came up.
                 {0, AlbumSongCheck::Checking, AlbumSongCheck::kStartWaitMs + 10}};
    for (const auto& c : cases) {
        FakeCheckProcess process;
        process.programDir = temp.path();
        process.answer = c.answer;
        FakeClock clock;
        AlbumSongCheck check(temp.path(), process, clock);
        check.start("/music/a,b.mp3");
        ASSERT_EQ(process.calls.size(), 2u);  // the start and the later end of a stuck process
        EXPECT_EQ(process.calls[0].args[0], ",-MusicCheck,/music/a*b.mp3,1");
        EXPECT_EQ(check.state(), AlbumSongCheck::Checking);
        const std::int64_t start = clock.nowMs();
        check.waitForAnswer();
        EXPECT_EQ(check.state(), c.after) << c.answer;
        EXPECT_EQ(clock.nowMs() - start, c.waited) << c.answer;
        // An answer removes the exchange file; a check still running leaves it for the process.
        EXPECT_EQ(fs::exists(temp / "TmpCheck1.tmp"), c.answer <= 1);
        // Abandoned, the check ends its process and takes the file away.
        check.reset();
        EXPECT_FALSE(fs::exists(temp / "TmpCheck1.tmp"));
        if (c.answer <= 1) {
            ASSERT_EQ(process.calls.size(), 3u);
            EXPECT_EQ(process.calls[2].kind, "end");
            EXPECT_EQ(process.calls[2].args, (std::vector<std::string>{process.calls[1].args[0], "0"}));
        }
    }
}

struct MakerFixture {
    TempDir temp;
    fs::path albums = temp / "Data" / "albums";
    fs::path photos = temp / "photos";
    AlbumMakerInput input;
    std::vector<std::string> questions;
    bool overwrite = false;

    MakerFixture() {
        fs::create_directories(photos);
        test::writeBytes(temp / "Love.ef_", [] {
            auto t = test::makeTemplate();
            return std::vector<unsigned char>(t.begin(), t.end());
        }());
        for (int i = 1; i <= 2; ++i) test::writeBytes(photos / ("T__p" + std::to_string(i) + ".jpg"), test::greyJpeg(32, 24));
        test::writeText(photos / "Photo.ini",
                        "[PHOTO]\r\nCOUNT=2\r\n1_FILE=T__p1\r\n1_SCALE=0\r\n1_SRC=212,84,600,600\r\n"
                        "2_FILE=T__p2\r\n2_SCALE=0\r\n2_SRC=212,84,600,600\r\n");
        input.templateFile = temp / "Love.ef_";
        input.photoDir = photos;
        input.name = "Love";
    }
    AlbumMakerOutcome make(AlbumSongCheck* check = nullptr) {
        return makeAlbumSteps(input, albums, check, [this](const std::string& q) {
            questions.push_back(q);
            return overwrite;
        });
    }
};

TEST(AlbumMaker, MakeStepsReportInOrderWithTheirFocus) {
    struct Case {
        const char* what;
        std::function<void(MakerFixture&)> change;
        std::string message;  // "" = starts with the photo folder
        MakerField focus;
    } cases[] = {
        {"no template", [](MakerFixture& f) { f.input.templateFile.clear(); f.input.name.clear(); }, "请选择相册模板文件！",
         MakerField::Template},
        {"no photo folder", [](MakerFixture& f) { f.input.photoDir.clear(); f.input.name.clear(); }, "请选择相片目录！",
         MakerField::PhotoDir},
        {"folder missing", [](MakerFixture& f) { f.input.photoDir = f.temp / "none"; }, "", MakerField::PhotoDir},
        {"no photos", [](MakerFixture& f) { test::writeText(f.photos / "Photo.ini", "[PHOTO]\r\nCOUNT=0\r\n"); f.input.name.clear(); },
         "相片目录可用图片总数为0, 操作失败!", MakerField::None},
        {"no name", [](MakerFixture& f) { f.input.name.clear(); f.input.musicFile = "/none.mp3"; }, kMsgAlbumNameMissing,
         MakerField::Name},
        {"bad name", [](MakerFixture& f) { f.input.name = "../x"; }, kMsgAlbumNameBad, MakerField::Name},
        {"song missing", [](MakerFixture& f) { f.input.musicFile = f.temp / "none.mp3"; }, "请选择MP3文件！", MakerField::Music},
        {"bad template", [](MakerFixture& f) { test::writeText(f.input.templateFile, "not a template"); },
         "相册模板格式错误, 操作失败!", MakerField::None},
        {"photo missing", [](MakerFixture& f) { fs::remove(f.photos / "T__p2.jpg"); }, "配置文件中数据错误，请重新生成配置!  ",
         MakerField::None},
    };
    for (const auto& c : cases) {
        MakerFixture f;
        c.change(f);
        const AlbumMakerOutcome out = f.make();
        EXPECT_FALSE(out.ok) << c.what;
        if (c.message.empty()) EXPECT_TRUE(out.message.starts_with(f.input.photoDir.string() + "\r\n目录里没有可用的图片！")) << c.what;
        else EXPECT_EQ(out.message, c.message) << c.what;
        EXPECT_EQ(out.focus, c.focus) << c.what;
        EXPECT_FALSE(fs::exists(f.albums / "Love.sc_")) << c.what;
        EXPECT_TRUE(fs::is_directory(f.albums)) << c.what;  // step 1 ran first
    }
}

TEST(AlbumMaker, AsksBeforeOverwritingWithNoKeepingTheAlbum) {
    MakerFixture f;
    const AlbumMakerOutcome first = f.make();
    ASSERT_TRUE(first.ok) << first.message;
    EXPECT_EQ(first.message, "相册制作成功, 请在屏保主界面选择文件预览!");
    EXPECT_EQ(first.albumFile, f.albums / "Love.sc_");
    EXPECT_TRUE(f.questions.empty());
    const auto before = test::readBytes(f.albums / "Love.sc_");

    test::writeBytes(f.photos / "T__p2.jpg", test::greyJpeg(32, 24, 30));
    const AlbumMakerOutcome no = f.make();
    EXPECT_TRUE(no.cancelled);
    EXPECT_TRUE(no.message.empty());
    ASSERT_EQ(f.questions.size(), 1u);
    EXPECT_EQ(f.questions[0], "相册文件已经存在，是否覆盖文件?");
    EXPECT_EQ(test::readBytes(f.albums / "Love.sc_"), before);

    f.overwrite = true;
    EXPECT_TRUE(f.make().ok);
    EXPECT_NE(test::readBytes(f.albums / "Love.sc_"), before);
}

TEST(AlbumMaker, SongKnownBadIsRefusedAndASilentCheckLetsTheMakeGoOn) {
    for (int answer : {3, 0, 2}) {
        MakerFixture f;
        f.input.musicFile = f.temp / "song.mp3";
        test::writeText(f.input.musicFile, "ID3 song");
        FakeCheckProcess process;
        process.programDir = f.temp.path();
        process.answer = answer;
        FakeClock clock;
        AlbumSongCheck check(f.temp.path(), process, clock);
        check.start(f.input.musicFile);
        // The answer came before "制 作" was pressed.
        check.poll();
        const AlbumMakerOutcome out = f.make(&check);
        if (answer == 3) {
            EXPECT_EQ(out.message, kMsgSongBad);
            EXPECT_EQ(out.focus, MakerField::Music);
            EXPECT_FALSE(fs::exists(f.albums / "Love.sc_"));
        } else {
            EXPECT_TRUE(out.ok) << answer << out.message;
        }
    }
}

TEST(AlbumMaker, NetworkMakerChecksTheNameAndWritesIntoNP) {
    MakerFixture f;
    f.input.name.clear();
    auto out = makeNetworkAlbumSteps(f.input, f.temp.path(), nullptr);
    EXPECT_EQ(out.message, kMsgAlbumNameMissing);
    EXPECT_EQ(out.focus, MakerField::Name);

    f.input.name = "Net";
    test::writeBytes(f.temp / "Net.nef_", [] {
        auto t = test::makeTemplate();
        return std::vector<unsigned char>(t.begin(), t.end());
    }());
    f.input.templateFile = f.temp / "Net.nef_";
    out = makeNetworkAlbumSteps(f.input, f.temp.path(), nullptr);
    ASSERT_TRUE(out.ok) << out.message;
    EXPECT_EQ(out.message, "相册制作成功!");
    EXPECT_TRUE(fs::exists(f.temp / "NP" / "Net.nsc_"));
    EXPECT_TRUE(makeNetworkAlbumSteps(f.input, f.temp.path(), [](const std::string&) { return false; }).cancelled);
}

}  // namespace
}  // namespace kalimo
