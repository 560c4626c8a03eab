// The playlist file: reading rules, scrambling, GB18030 text and crash-safe rewriting.

#include "saver/PlaylistFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

namespace kalimo {
namespace {
using test::TempDir;

struct ParseCase {
    const char* text;
    std::vector<PlaylistRecord> expected;
};

TEST(PlaylistFile, ReadingRules) {
    const ParseCase cases[] = {
        {"/m/a.mp3,3:07,1*/m/b.mp3,,0*", {{"/m/a.mp3", "3:07", "1"}, {"/m/b.mp3", "", "0"}}},
        {"", {}},
        // The first record is empty: nothing after it is read.
        {"*/m/a.mp3,3:07,1*", {}},
        {"/m/a.mp3,1:00,1*   */m/b.mp3,,0*", {{"/m/a.mp3", "1:00", "1"}}},
        // Leading blanks of records and fields go, trailing ones stay.
        {"  /m/a b.mp3 ,  -:- ,2*", {{"/m/a b.mp3 ", "-:- ", "2"}}},
        // Missing fields and a missing final star read as empty; extra fields are ignored.
        {"/m/a.mp3", {{"/m/a.mp3", "", ""}}},
        {"/m/a.mp3,2:00*/m/b.mp3,1:00,1,extra,more*", {{"/m/a.mp3", "2:00", ""}, {"/m/b.mp3", "1:00", "1"}}},
        {",,*", {{"", "", ""}}},
    };
    for (const auto& c : cases) EXPECT_EQ(parsePlaylistText(c.text), c.expected) << c.text;
}

// Whatever bytes the file holds, the records read from it are written back and read again unchanged.
TEST(PlaylistFile, AnyTextReadsAndRoundTrips) {
    std::mt19937 random(42);
    const std::string alphabet = "ab ,*\t-:01\xd2\xf4";
    for (int i = 0; i < 2000; ++i) {
        std::string text(random() % 40, ' ');
        for (char& c : text) c = alphabet[random() % alphabet.size()];
        auto records = parsePlaylistText(text);
        std::string again;
        for (const auto& r : records) {
            ASSERT_TRUE(isStorableRecord(r)) << text;
            again += formatPlaylistRecord(r);
        }
        EXPECT_EQ(parsePlaylistText(again), records) << text;
    }
}

TEST(PlaylistFile, DurationText) {
    EXPECT_EQ(formatDuration(187'000), "3:07");
    EXPECT_EQ(formatDuration(187'999), "3:07");
    EXPECT_EQ(formatDuration(0), "0:00");
    EXPECT_EQ(formatDuration(3'600'000), "60:00");
}

TEST(PlaylistFile, StoredScrambledInGb18030AndReadBack) {
    TempDir dir;
    PlaylistFile file(dir / "msc.xl");
    std::vector<PlaylistRecord> records{{"/音乐/月亮代表我的心.mp3", "3:07", "1"}, {"/m/b.mp3", "", "0"}};
    ASSERT_TRUE(file.write(records));
    EXPECT_EQ(file.read(), records);

    auto stored = test::readBytes(dir / "msc.xl");
    std::string plain = "/\xd2\xf4\xc0\xd6/";  // "/音乐/" in GB18030
    ASSERT_GE(stored.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i)
        EXPECT_EQ(stored[i], std::uint8_t(std::uint8_t(plain[i]) + kPlaylistAddend)) << i;
    EXPECT_EQ(stored.back(), std::uint8_t('*' + kPlaylistAddend));
    EXPECT_EQ(unscramblePlaylistBytes(scramblePlaylistBytes(std::string("\x00\xff\x80 ,*", 6))),
              std::string("\x00\xff\x80 ,*", 6));
}

TEST(PlaylistFile, RecordsThatWouldSplitAreNotStored) {
    TempDir dir;
    PlaylistFile file(dir / "msc.xl");
    ASSERT_TRUE(file.write({{"/m/a,b.mp3", "", "0"}, {"/m/c*.mp3", "", "0"}, {"/m/d.mp3", "1:00", "1"}}));
    EXPECT_EQ(file.read(), (std::vector<PlaylistRecord>{{"/m/d.mp3", "1:00", "1"}}));
}

TEST(PlaylistFile, AbsentOrUnreadableFileIsAnEmptyList) {
    TempDir dir;
    EXPECT_TRUE(PlaylistFile(dir / "absent.xl").read().empty());
    std::filesystem::create_directory(dir / "dir.xl");
    EXPECT_TRUE(PlaylistFile(dir / "dir.xl").read().empty());
}

TEST(PlaylistFile, PlayableSongsAreFlaggedAndPresent) {
    TempDir dir;
    test::writeText(dir / "a.mp3", "x");
    test::writeText(dir / "b.mp3", "x");
    std::vector<PlaylistRecord> records{{(dir / "a.mp3").string(), "1:00", "1"},
                                        {(dir / "gone.mp3").string(), "1:00", "1"},
                                        {(dir / "b.mp3").string(), "-:- ", "2"},
                                        {(dir / "b.mp3").string(), "", "0"},
                                        {(dir / "b.mp3").string(), "2:00", "1"}};
    EXPECT_EQ(playableSongs(records), (std::vector<std::string>{(dir / "a.mp3").string(), (dir / "b.mp3").string()}));
}

// A writer killed at any moment leaves the old or the new list, never a torn or empty one.
TEST(PlaylistFile, SurvivesAKillAtAnyMoment) {
    TempDir dir;
    auto path = dir / "msc.xl";
    std::vector<PlaylistRecord> a, b;
    for (int i = 0; i < 400; ++i) {
        a.push_back({"/music/old song " + std::to_string(i) + ".mp3", "3:07", "1"});
        b.push_back({"/music/新歌 " + std::to_string(i) + ".mp3", "", "0"});
    }
    ASSERT_TRUE(PlaylistFile(path).write(a));
    for (int round = 0; round < 25; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            PlaylistFile file(path);
            for (int i = 0;; ++i) file.write(i % 2 ? a : b);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + round * 997 % 7000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        auto now = PlaylistFile(path).read();
        EXPECT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " records";
    }
    // Temporary files of killed writers may remain; the list itself is never one of them.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_TRUE(entry.path() == path || entry.path().filename().string().rfind("msc.xl.tmp-", 0) == 0)
            << entry.path();
}

}  // namespace
}  // namespace kalimo
