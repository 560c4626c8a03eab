#include "saver/SaverPageModel.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace kalimo {
namespace {
namespace fs = std::filesystem;
using test::TempDir;

void setTime(const fs::path& file, int secondsAgo) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

struct PageFixture : ::testing::Test {
    TempDir dir;
    FakeClock clock;
    std::shared_ptr<MusicControl> music = std::make_shared<MusicControl>();
    std::uint32_t nextRandom = 0;
    bool running = false;

    PageFixture() {
        fs::create_directories(dir / "albums");
        fs::create_directories(dir / "flash");
    }
    SaverPageSetup setup() {
        SaverPageSetup s;
        s.configFile = dir / "cfty.xl";
        s.playlistFile = dir / "msc.xl";
        s.albumDir = dir / "albums";
        s.flashDir = dir / "flash";
        s.music = music;
        s.clock = &clock;
        s.modes = {{1366, 768}, {1024, 768}};
        s.random = [this] { return nextRandom; };
        s.saverRunning = [this] { return running; };
        return s;
    }
    std::string config(const char* key) { return ConfigStore(dir / "cfty.xl").readString("CONFIG", key); }
    void setConfig(const char* key, const std::string& value) {
        ConfigStore(dir / "cfty.xl").writeString("CONFIG", key, value);
    }
    std::string song(const std::string& name) {
        test::writeText(dir / name, "not really an mp3, but a file");
        return (dir / name).string();
    }
    PlaylistFile playlist() { return PlaylistFile(dir / "msc.xl"); }
};

// --- Settings ---

TEST_F(PageFixture, SettingsReadAnIndexOutsideItsListAsTheDefault) {
    struct Case {
        const char* key;
        const char* stored;
        int SaverPageSettings::*field;
        int expected;
    } cases[] = {
        {"SCREEN_EFFECT", "16", &SaverPageSettings::effectIndex, 16},  // "热带鱼" is reachable
        {"SCREEN_EFFECT", "17", &SaverPageSettings::effectIndex, 0},
        {"W_TIME", "10", &SaverPageSettings::waitIndex, 10},
        {"W_TIME", "11", &SaverPageSettings::waitIndex, 3},           // the list holds 11 items
        {"W_TIME", "60", &SaverPageSettings::waitIndex, 3},
        {"P_TIME", "14", &SaverPageSettings::photoTimeIndex, 14},
        {"P_TIME", "15", &SaverPageSettings::photoTimeIndex, 3},      // 15 items
        {"P_TIME", "-1", &SaverPageSettings::photoTimeIndex, 3},      // what the old page wrote
        {"SCREEN_SIZE", "1", &SaverPageSettings::screenSizeIndex, 0}, // a one-item resolution list
        {"VOLUME", "101", &SaverPageSettings::volume, 50},
        {"LAST_TYPE", "3", &SaverPageSettings::type, 0},
    };
    for (const auto& c : cases) {
        TempDir d;
        ConfigStore(d / "cfty.xl").writeString("CONFIG", c.key, c.stored);
        EXPECT_EQ(loadSaverPageSettings(Settings(d / "cfty.xl"), 1).*(c.field), c.expected) << c.key << "=" << c.stored;
    }
}

TEST_F(PageFixture, SavedSettingsReadBackUnchanged) {
    SaverPageSettings v;
    v.waitIndex = 10;
    v.music = v.password = v.exitMusicClose = v.alphaEffect = v.flashScale = v.photoRandom = v.musicRandom = true;
    v.albumMusic = v.allScreens = false;
    v.effectIndex = 16;
    v.photoTimeIndex = 14;
    v.screenSizeIndex = 1;
    v.volume = 100;
    ConfigStore store(dir / "cfty.xl");
    ASSERT_TRUE(saveSaverPageSettings(store, v));
    EXPECT_EQ(loadSaverPageSettings(Settings(dir / "cfty.xl"), 2), v);
    EXPECT_EQ(config("W_TIME"), "10");  // the index, not the minutes
    EXPECT_EQ(config("ALBUM_MUSIC"), "0");
    EXPECT_EQ(config("ALL_SCREENS"), "0");
}

TEST(ScreenChoice, OlderFilesPlayOnEveryScreen) {
    // Absent (a file from before the choice) or any number but 0: every screen.
    const std::vector<std::pair<std::optional<std::string>, bool>> cases{
        {std::nullopt, true}, {"1", true}, {"0", false}, {"2", true}, {"-1", true}};
    for (const auto& [stored, all] : cases) {
        TempDir d;
        ConfigStore(d / "cfty.xl").writeString("CONFIG", "W_TIME", "3");
        if (stored) ConfigStore(d / "cfty.xl").writeString("CONFIG", "ALL_SCREENS", *stored);
        EXPECT_EQ(loadSaverPageSettings(Settings(d / "cfty.xl"), 1).allScreens, all) << stored.value_or("(none)");
    }
    EXPECT_EQ(screenChoiceItems(), (std::vector<std::string>{"所有显示器", "主显示器"}));
}

TEST(ResolutionList, ItemsAndOutputSizes) {
    EXPECT_EQ(resolutionItems({{1366, 768}, {1280, 800}, {1920, 1080}}),
              (std::vector<std::string>{"1366 x 768 (宽屏16:9)", "1280 x 800 (宽屏16:10)"}));
    EXPECT_EQ(resolutionItems({{1920, 1080}}), std::vector<std::string>{"1024 x 768"});
    EXPECT_EQ(resolutionItems({}), std::vector<std::string>{"1024 x 768"});
    struct Case {
        const char* item;
        int index, width, height;
    } cases[] = {{"1366 x 768 (宽屏16:9)", 1, 1366, 768},
                 {"1280 x 800 (宽屏16:10)", 2, 1280, 800},
                 {"1024 x 768", 0, 1024, 768},
                 {"", 0, 1024, 768}};  // never a 0 x 0 show
    for (const auto& c : cases) {
        OutputChoice o = outputChoiceFor(c.item);
        EXPECT_EQ(o.sizeIndex, c.index) << c.item;
        EXPECT_EQ(o.width, c.width) << c.item;
        EXPECT_EQ(o.height, c.height) << c.item;
    }
}

// --- File list ---

TEST_F(PageFixture, FileListIsOldestFirstWithTiesByName) {
    for (auto [name, age] : {std::pair{"new.sc_", 10}, {"old.sc_", 300}, {"b.SC_", 100}, {"a.sc_", 100}}) {
        test::writeText(dir / "albums" / name, "x");
        setTime(dir / "albums" / name, age);
    }
    test::writeText(dir / "albums" / ".sc_", "x");  // no name before the extension
    test::writeText(dir / "albums" / "notes.txt", "x");
    fs::create_directories(dir / "albums" / "folder.sc_");
    EXPECT_EQ(fileListItems(scanSaverFiles(dir / "albums", ".sc_")),
              (std::vector<std::string>{"无", "随机", "old", "a", "b", "new"}));
    EXPECT_EQ(fileListItems(scanSaverFiles(dir / "none", ".sc_")), std::vector<std::string>{"无"});
}

TEST(FileListSelection, SavedChoices) {
    const std::vector<std::string> items{"无", "随机", "spring", "summer"};
    struct Case {
        std::vector<std::string> items;
        const char* saved;
        int expected;
    } cases[] = {
        {items, "", 0},       {items, "无", 0},      {items, "随机", 1},
        {items, "summer", 3}, {items, "deleted", 1},  // a deleted file: random
        {{"无"}, "summer", 0},                         // no files at all
    };
    for (const auto& c : cases) EXPECT_EQ(fileListSelection(c.items, c.saved), c.expected) << c.saved;
}

// --- Type buttons, validation, preview ---

TEST_F(PageFixture, TypeButtonsShowTheirControlsAndSaveTheType) {
    test::writeText(dir / "flash" / "movie.swf", "x");
    setConfig("LAST_SEL_2", "movie");
    SaverPageModel page(setup());
    page.open();
    EXPECT_EQ(page.type(), kSaverAlbum);
    EXPECT_FALSE(page.pressType(kSaverAlbum));  // already pressed: nothing happens
    EXPECT_EQ(config("LAST_TYPE"), "");

    ASSERT_TRUE(page.pressType(kSaverFlash));
    EXPECT_EQ(config("LAST_TYPE"), "1");
    EXPECT_EQ(config("W_TIME"), "3");  // all settings saved with it
    EXPECT_EQ(page.fileItems(), (std::vector<std::string>{"无", "随机", "movie"}));
    EXPECT_EQ(page.fileIndex(), 2);

    struct Case {
        int type;
        bool fileList, albumOptions, flashScale;
    } cases[] = {{kSaverAlbum, true, true, false}, {kSaverFlash, true, false, true}, {kSaverChannel, false, false, false}};
    for (const auto& c : cases) {
        TypeControls t = controlsForType(c.type);
        EXPECT_EQ(t.fileList, c.fileList) << c.type;
        EXPECT_EQ(t.albumOptions, c.albumOptions) << c.type;
        EXPECT_EQ(t.flashScale, c.flashScale) << c.type;
    }
    EXPECT_FALSE(page.pressType(kSaverChannel));  // its button is hidden
}

TEST_F(PageFixture, ChoosingAFileSavesItAtOnce) {
    for (auto name : {"a.sc_", "b.sc_"}) test::writeText(dir / "albums" / name, "x");
    SaverPageModel page(setup());
    page.open();
    EXPECT_EQ(page.fileIndex(), 0);
    page.chooseFile(3);
    EXPECT_EQ(config("LAST_SEL_1"), page.fileItems()[3]);
    EXPECT_EQ(config("LAST_TYPE"), "0");
    page.chooseFile(0);
    EXPECT_EQ(config("LAST_SEL_1"), "");  // "无" is stored empty
}

TEST_F(PageFixture, BrowseTakesOnlyFilesOfTheTypeFolder) {
    test::writeText(dir / "albums" / "kept.sc_", "x");
    test::writeText(dir / "elsewhere.sc_", "x");
    SaverPageModel page(setup());
    page.open();
    page.browseChosen(dir / "elsewhere.sc_");
    EXPECT_EQ(config("LAST_SEL_1"), "");
    EXPECT_FALSE(fs::exists(dir / "albums" / "elsewhere.sc_"));  // never copied
    page.browseChosen(dir / "albums" / "kept.sc_");
    EXPECT_EQ(config("LAST_SEL_1"), "kept");
    EXPECT_EQ(page.fileItems()[std::size_t(page.fileIndex())], "kept");
}

TEST_F(PageFixture, ValidationAndPreview) {
    AppContext ctx;
    auto s = setup();
    s.context = &ctx;
    for (auto name : {"one.sc_", "two.sc_", "three.sc_"}) test::writeText(dir / "albums" / name, "x");
    SaverPageModel page(s);
    page.open();

    PreviewResult r = page.preview();  // "无"
    EXPECT_EQ(r.step, PreviewStep::Message);
    EXPECT_EQ(r.message.text, kChooseFileText);

    page.chooseFile(1);  // "随机": a pseudo-random number mod (count - 2) + 2
    nextRandom = 4;
    fs::path chosen;
    EXPECT_TRUE(page.saveAndValidate(&chosen));
    EXPECT_EQ(chosen, dir / "albums" / (page.fileItems()[4 % 3 + 2] + ".sc_"));
    EXPECT_EQ(ctx.outputWidth, 1366);  // the saved resolution choice
    EXPECT_EQ(ctx.outputHeight, 768);

    page.chooseFile(2);
    r = page.preview();
    EXPECT_EQ(r.step, PreviewStep::Start);
    EXPECT_EQ(r.file, dir / "albums" / (page.fileItems()[2] + ".sc_"));
    EXPECT_EQ(r.output.width, 1366);

    fs::remove(r.file);
    r = page.preview();
    EXPECT_EQ(r.message.text, kFileMissingText);

    // Flash: no verdict on the player before the probe has answered.
    test::writeText(dir / "flash" / "m.swf", "x");
    page.pressType(kSaverFlash);
    page.chooseFile(2);
    EXPECT_EQ(page.preview().step, PreviewStep::WaitForFlash);
    page.setFlashState(FlashState::Missing);
    EXPECT_EQ(page.preview().message.text, kNoFlashText);
    // What to install follows the message when the program knows it.
    page.setFlashAdvice("请运行 scripts/install-ruffle");
    EXPECT_EQ(page.preview().message.text, std::string(kNoFlashText) + "\n\n请运行 scripts/install-ruffle");
    page.setFlashState(FlashState::Available);
    EXPECT_EQ(page.preview().step, PreviewStep::Start);
}

// --- Playlist ---

TEST_F(PageFixture, PlaylistRowsAndRecords) {
    auto a = song("a.mp3"), b = song("b.mp3"), c = song("c.mp3");
    ASSERT_TRUE(playlist().write({{a, "3:07", "1"}, {(dir / "gone.mp3").string(), "1:00", "1"}, {b, "-:- ", "2"}, {c, "", "7"}}));
    SongNameCache names;
    auto rows = rowsForRecords(playlist().read(), names);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (SongRow{"   1", "a", " 3:07", "1", a}));
    EXPECT_EQ(rows[1], (SongRow{"   2", "b", " -:- ", "2", b}));
    EXPECT_EQ(rows[2], (SongRow{"   3", "c", "", "2", c}));  // an odd flag shows as "2"
    EXPECT_EQ(playableRows(rows), std::vector<std::string>{a});
    // Saved back: blanks out of the duration, nothing measured means not examined.
    EXPECT_EQ(recordsForRows(rows),
              (std::vector<PlaylistRecord>{{a, "3:07", "1"}, {b, "-:-", "2"}, {c, "", "0"}}));
    // Tags are read once, not on every reload.
    rowsForRecords(playlist().read(), names);
    EXPECT_EQ(names.reads(), 3u);
}

TEST_F(PageFixture, AddingSongs) {
    auto a = song("a.mp3");
    SaverPageModel page(setup());
    page.open();
    music->checkState = CheckState::Idle;
    EXPECT_TRUE(page.addFile(a).text.empty());
    ASSERT_EQ(page.rows().size(), 1u);
    EXPECT_EQ(music->checkState, CheckState::Requested);
    EXPECT_EQ(playlist().read(), (std::vector<PlaylistRecord>{{a, "", "0"}}));

    auto stored = test::readBytes(dir / "msc.xl");
    page.addFile(a);  // already there: no row, no save
    EXPECT_EQ(page.rows().size(), 1u);
    EXPECT_EQ(test::readBytes(dir / "msc.xl"), stored);

    auto comma = song("x,y.mp3");
    PageMessage m = page.addFile(comma);
    EXPECT_EQ(m.text, kUnstorablePathText);
    EXPECT_EQ(page.rows().size(), 1u);

    // A folder: mp3 files not yet listed, not its sub-folders; a path with ',' is counted out.
    fs::create_directories(dir / "sub.mp3");
    song("b.MP3");
    song("readme.txt");
    song("c*.mp3");
    m = page.addFolder(dir.path());
    EXPECT_EQ(m.text, skippedPathsText(2));
    std::vector<std::string> paths;
    for (const auto& r : page.rows()) paths.push_back(r.path);
    EXPECT_EQ(paths, (std::vector<std::string>{a, (dir / "b.MP3").string()}));

    music->mp3Available = false;
    EXPECT_EQ(page.addFile(song("d.mp3")).text, kNoMp3Text);
    EXPECT_TRUE(page.addFile(song("d.mp3")).warning);
}

TEST_F(PageFixture, DeletingAsksForANewCheckAndAllWritesAnEmptyList) {
    auto a = song("a.mp3"), b = song("b.mp3"), c = song("c.mp3");
    ASSERT_TRUE(playlist().write({{a, "3:07", "1"}, {b, "", "0"}, {c, "1:00", "1"}}));
    SaverPageModel page(setup());
    page.open();
    music->checkState = CheckState::Running;
    page.setSelection({0, 2});
    page.deleteSelected();
    // b was added but not yet checked: it must still get its check.
    EXPECT_EQ(music->checkState, CheckState::Requested);
    EXPECT_EQ(playlist().read(), (std::vector<PlaylistRecord>{{b, "", "0"}}));
    EXPECT_EQ(page.rows()[0].number, "   1");
    page.deleteAll();
    EXPECT_TRUE(page.rows().empty());
    EXPECT_TRUE(fs::exists(dir / "msc.xl"));
    EXPECT_EQ(fs::file_size(dir / "msc.xl"), 0u);
    EXPECT_TRUE(music->playlist().empty());
}

TEST(MoveRows, Table) {
    auto rows = [] {
        std::vector<SongRow> r;
        for (std::string p : {"a", "b", "c", "d"}) r.push_back({"n" + p, p, "", "0", p});
        return r;
    };
    auto order = [](const std::vector<SongRow>& r) {
        std::string s;
        for (const auto& row : r) s += row.path;
        return s;
    };
    struct Case {
        int row;
        Move move;
        int landed;
        const char* order;
    } cases[] = {
        {1, Move::Up, 0, "bacd"},     {0, Move::Up, -1, "abcd"},     {3, Move::Down, -1, "abcd"},
        {1, Move::Down, 2, "acbd"},   {2, Move::Top, 0, "cabd"},     {1, Move::Bottom, 3, "acdb"},
        {0, Move::Top, -1, "abcd"},   {9, Move::Up, -1, "abcd"},
    };
    for (const auto& c : cases) {
        auto r = rows();
        EXPECT_EQ(moveRow(r, c.row, c.move), c.landed) << c.row << " " << int(c.move);
        EXPECT_EQ(order(r), c.order) << c.row << " " << int(c.move);
        EXPECT_EQ(r[0].number, "na");  // numbers stay with their place
    }
}

TEST_F(PageFixture, AMoveKeepsTheSelectionOnTheSongAndACheckResultOfTheWorker) {
    auto a = song("a.mp3"), b = song("b.mp3");
    ASSERT_TRUE(playlist().write({{a, "", "0"}, {b, "1:00", "1"}}));
    SaverPageModel page(setup());
    page.open();
    // The task worker has written a's result; the page has not picked it up yet.
    ASSERT_TRUE(playlist().write({{a, "3:07", "1"}, {b, "1:00", "1"}}));
    page.setSelection({0});
    page.move(Move::Down);
    EXPECT_EQ(page.selection(), std::vector<int>{1});
    EXPECT_EQ(page.takeRowToShow(), 1);
    EXPECT_EQ(playlist().read(), (std::vector<PlaylistRecord>{{b, "1:00", "1"}, {a, "3:07", "1"}}));
    EXPECT_EQ(page.rows()[1].duration, "3:07");
}

// --- Player ---

TEST_F(PageFixture, PlayerButtons) {
    auto good = song("good.mp3"), bad = song("bad.mp3");
    struct Case {
        const char* what;
        std::vector<PlaylistRecord> list;
        MusicCommand before;
        std::vector<int> selection;
        bool random;
        MusicCommand after;
        std::string current;
        const char* button;
    } cases[] = {
        {"empty list", {}, MusicCommand::Idle, {}, false, MusicCommand::Stop, "", ">"},
        {"playing pauses", {{good, "1:00", "1"}}, MusicCommand::Playing, {}, false, MusicCommand::Pause, "", ">"},
        {"row 0 without a selection", {{good, "1:00", "1"}, {bad, "-:-", "2"}}, MusicCommand::Idle, {}, false,
         MusicCommand::Start, good, "||"},
        {"selected unplayable row", {{good, "1:00", "1"}, {bad, "-:-", "2"}}, MusicCommand::Idle, {1}, false,
         MusicCommand::Next, "", ">"},
        {"not yet measured", {{good, "", "0"}}, MusicCommand::Paused, {}, false, MusicCommand::Next, "", ">"},
        {"random row", {{bad, "-:-", "2"}, {good, "1:00", "1"}}, MusicCommand::Idle, {0}, true, MusicCommand::Start,
         good, "||"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(playlist().write(c.list));
        music = std::make_shared<MusicControl>();
        nextRandom = 3;  // 3 mod 2 = row 1
        setConfig("MUSIC_RAND", c.random ? "1" : "0");
        SaverPageModel page(setup());
        page.open();
        page.setSelection(c.selection);
        music->state = c.before;
        EXPECT_TRUE(page.playPause().text.empty()) << c.what;
        EXPECT_EQ(music->pendingRequest(), c.after) << c.what;
        EXPECT_EQ(music->currentSong(), c.current) << c.what;
        EXPECT_EQ(page.playButtonText(), c.button) << c.what;
    }
}

TEST_F(PageFixture, StopSeekAndTheMp3Refusal) {
    auto good = song("good.mp3");
    ASSERT_TRUE(playlist().write({{good, "1:00", "1"}}));
    SaverPageModel page(setup());
    page.open();
    page.stop();
    EXPECT_EQ(music->pendingRequest(), MusicCommand::Idle);  // nothing to stop
    music->state = MusicCommand::Playing;
    music->lengthMs = 60000;
    page.seekClick(56, 0, 106);  // 56 / 100 of the song
    EXPECT_EQ(music->seekMs, 33600);
    page.seekClick(105, 0, 106);  // in the 3-pixel margin
    EXPECT_EQ(music->seekMs, 33600);
    page.stop();
    EXPECT_EQ(music->pendingRequest(), MusicCommand::Stop);

    music->state = MusicCommand::Idle;
    music->takeRequest();
    music->mp3Available = false;
    EXPECT_EQ(page.playPause().text, kNoMp3Text);
    page.next();
    page.activateRow(0);
    EXPECT_EQ(music->pendingRequest(), MusicCommand::Idle);
}

// --- Timer ---

TEST_F(PageFixture, TimerShowsTheSongAndFollowsIt) {
    auto a = song("a.mp3"), b = song("b.mp3");
    ASSERT_TRUE(playlist().write({{a, "1:00", "1"}, {b, "", "0"}}));
    setConfig("VOLUME", "40");
    int watchdogs = 0;
    auto s = setup();
    s.watchdog = [&] { ++watchdogs; };
    SaverPageModel page(s);
    page.open();
    ASSERT_TRUE(page.tick());
    EXPECT_EQ(music->volume, 400);
    EXPECT_EQ(page.positionLabel(), "0:00");
    EXPECT_EQ(watchdogs, 0);

    music->state = MusicCommand::Playing;
    music->setCurrentSong(b);
    music->setTitleAndArtist("Song", "Singer");
    music->lengthMs = 125000;
    music->positionMs = 400;
    page.takeDirty();
    page.tick();
    EXPECT_EQ(page.songLabel(), "2.Singer - Song");
    EXPECT_EQ(page.lengthLabel(), "/ 2:05");
    EXPECT_EQ(page.progressMax(), 125);
    EXPECT_EQ(page.playButtonText(), "||");
    EXPECT_EQ(page.selection(), std::vector<int>{1});  // the first second: the list follows the song
    EXPECT_EQ(page.takeRowToShow(), 1);
    EXPECT_EQ(watchdogs, 1);
    page.takeDirty();
    page.tick();
    EXPECT_FALSE(page.takeDirty());  // nothing changed: nothing to paint

    // The task worker's update reaches the rows and the playable list.
    ASSERT_TRUE(playlist().write({{a, "1:00", "1"}, {b, "2:05", "1"}}));
    music->playlistUpdated = 1;
    page.tick();
    EXPECT_EQ(page.rows()[1].duration, "2:05");
    EXPECT_EQ(music->playlist(), (std::vector<std::string>{a, b}));
    EXPECT_EQ(music->playlistUpdated, 0);

    // Every 30 s the settings are saved; a running show stops the timer.
    EXPECT_EQ(config("W_TIME"), "");
    clock.advance(kSaveEveryMs);
    page.tick();
    EXPECT_EQ(config("W_TIME"), "3");
    running = true;
    EXPECT_FALSE(page.tick());
}

TEST_F(PageFixture, TestKeysOnlyWithTheTestFlag) {
    SaverPageModel page(setup());
    page.open();
    EXPECT_EQ(page.testKey('9'), TestAction::None);
    setConfig("TEST_FUNCTION_FLAG", "1");
    page.open();
    EXPECT_EQ(page.testKey('9'), TestAction::RestartMusic);
    EXPECT_EQ(page.testKey('8'), TestAction::CloseAudio);
    EXPECT_EQ(page.testKey('5'), TestAction::None);
}

}  // namespace
}  // namespace kalimo
