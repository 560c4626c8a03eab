#include "saver/ClipStore.h"

#include "core/Startup.h"
#include "formats/Checksum.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

namespace kalimo {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::vector<std::uint8_t> clipBytes(char tag, std::size_t size = 64) {
    std::vector<std::uint8_t> bytes(size, static_cast<std::uint8_t>(tag));
    std::memcpy(bytes.data(), "FWS", 3);
    return bytes;
}

std::vector<std::uint8_t> makeStore(int clips, ClipOrder order = ClipOrder::InTurn, bool repeat = true) {
    std::vector<ClipSource> sources;
    for (int i = 0; i < clips; ++i)
        sources.push_back({clipBytes(char('a' + i)), 1000 * (i + 1), "https://example.test/" + std::to_string(i + 1)});
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(buildClipStore(sources, order, repeat, out, error)) << error;
    return out;
}

void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}
void reseal(std::vector<std::uint8_t>& b) {
    const std::uint16_t check = computeCheck(kCheckNetworkDir, b.data(), 4054);
    b[4054] = std::uint8_t(check);
    b[4055] = std::uint8_t(check >> 8);
}

struct Show {
    ClipChoice choice;
    std::vector<std::uint8_t> written;
};

class ClipChoiceTest : public ::testing::Test {
protected:
    TempDir dir;
    ClipHistory history;
    std::uint32_t seed = 1;
    std::int64_t clock = 1000;

    void writeStore(const std::vector<std::uint8_t>& bytes) {
        test::writeBytes(dir / kClipStoreFileName, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    }
    Show show() {
        ClipChoiceInput in;
        in.programDir = dir.path();
        in.random = [this] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
        in.nowMs = [this] { return clock += 17; };
        Show s;
        s.choice = chooseClip(in, history);
        if (s.choice.state == ClipState::Ready) {
            auto bytes = test::readBytes(s.choice.clipPath);
            s.written.assign(bytes.begin(), bytes.end());
        }
        return s;
    }
};

TEST_F(ClipChoiceTest, NoStoreGivesStateZero) {
    Show s = show();
    EXPECT_EQ(s.choice.state, ClipState::NoStore);
    EXPECT_EQ(s.choice.durationMs, 0);
    EXPECT_TRUE(s.choice.clipPath.empty());
}

TEST_F(ClipChoiceTest, InTurnCyclesAndWritesTheClipBytes) {
    writeStore(makeStore(2));
    std::vector<int> durations;
    for (int i = 0; i < 5; ++i) {
        Show s = show();
        ASSERT_EQ(s.choice.state, ClipState::Ready);
        durations.push_back(s.choice.durationMs);
        const int index = s.choice.durationMs / 1000;
        EXPECT_EQ(s.written, clipBytes(char('a' + index - 1)));
        EXPECT_EQ(s.choice.link, "https://example.test/" + std::to_string(index));
        EXPECT_EQ(s.choice.clipPath.parent_path(), dir.path());
        EXPECT_TRUE(s.choice.clipPath.filename().string().starts_with("biTmp__"));
        EXPECT_EQ(s.choice.clipPath.extension(), ".swf");
    }
    EXPECT_EQ(durations, (std::vector<int>{1000, 2000, 1000, 2000, 1000}));
    // Each choice removes the clip of the show before: one temporary clip at a time.
    int clipsOnDisk = 0;
    for (auto& e : fs::directory_iterator(dir.path())) clipsOnDisk += e.path().filename().string().starts_with("biTmp__");
    EXPECT_EQ(clipsOnDisk, 1);
}

TEST_F(ClipChoiceTest, RepeatByteZeroGivesClipsInTheFirstShowsOnly) {
    for (ClipOrder order : {ClipOrder::InTurn, ClipOrder::Random}) {
        history = {};
        writeStore(makeStore(2, order, /*repeat=*/false));
        Show first = show(), second = show(), third = show();
        ASSERT_EQ(first.choice.state, ClipState::Ready);
        ASSERT_EQ(second.choice.state, ClipState::Ready);
        EXPECT_NE(first.choice.durationMs, second.choice.durationMs);
        EXPECT_EQ(third.choice.state, ClipState::Unusable);
        EXPECT_EQ(third.choice.durationMs, 0);
        EXPECT_TRUE(third.choice.link.empty());
    }
}

TEST_F(ClipChoiceTest, RandomShowsEveryClipOnceBeforeAnyComesAgain) {
    writeStore(makeStore(4, ClipOrder::Random));
    for (int round = 0; round < 3; ++round) {
        std::set<int> seen;
        for (int i = 0; i < 4; ++i) {
            Show s = show();
            ASSERT_EQ(s.choice.state, ClipState::Ready);
            seen.insert(s.choice.durationMs);
            EXPECT_EQ(history.index, s.choice.durationMs / 1000);
        }
        EXPECT_EQ(seen.size(), 4u) << "round " << round;
    }
}

TEST_F(ClipChoiceTest, ClipIndexOutlivesAStoreWithFewerClips) {
    writeStore(makeStore(3));
    show();
    show();
    show();  // index 3
    writeStore(makeStore(2));
    EXPECT_EQ(show().choice.durationMs, 1000);
}

TEST_F(ClipChoiceTest, DamagedStoresAreUnusable) {
    const auto good = makeStore(2);
    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        bool reseal;
    };
    const std::vector<Case> cases = {
        {"bad check", [](auto& b) { b[100] ^= 1; }, false},
        {"count 0", [](auto& b) { b[3672] = 0; }, true},
        {"count 11", [](auto& b) { b[3672] = 11; }, true},
        {"count 65535", [](auto& b) { b[3672] = 0xFF, b[3673] = 0xFF; }, true},
        {"order 2", [](auto& b) { b[271] = 2; }, true},
        {"offset past the end", [](auto& b) { put32(b, 443 + 4, std::uint32_t(b.size())); }, true},
        {"offset inside the header", [](auto& b) { put32(b, 443, 100); }, true},
        {"negative offset", [](auto& b) { put32(b, 443, 0xFFFFFF00u); }, true},
        {"length past the end", [](auto& b) { put32(b, 3674 + 4, 65); }, true},
        {"huge length", [](auto& b) { put32(b, 3674, 0x7FFFFFFFu); }, true},
        {"negative length", [](auto& b) { put32(b, 3674, 0xFFFFFFFFu); }, true},
        {"zero length", [](auto& b) { put32(b, 3674, 0); }, true},
        {"overlapping clips", [](auto& b) { put32(b, 443 + 4, 4056 + 10); }, true},
        {"header only", [](auto& b) { b.resize(4056); }, false},
        {"cut inside the header", [](auto& b) { b.resize(4000); }, false},
        {"empty file", [](auto& b) { b.clear(); }, false},
    };
    for (const auto& c : cases) {
        auto bytes = good;
        c.damage(bytes);
        if (c.reseal) reseal(bytes);
        writeStore(bytes);
        history = {};
        Show s = show();
        EXPECT_EQ(s.choice.state, ClipState::Unusable) << c.name;
        EXPECT_EQ(s.choice.durationMs, 0) << c.name;
        EXPECT_TRUE(s.choice.clipPath.empty()) << c.name;
        ClipStore store;
        std::string error;
        EXPECT_FALSE(ClipStore::parse(bytes, store, error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(ClipStoreTest, LinksAreUnscrambledFromGb18030AndStopAtTheFirstNul) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(buildClipStore({{clipBytes('x'), 5000, "http://例子.test/页"}}, ClipOrder::Random, false, bytes, error));
    // The stored text is neither plain nor UTF-8: the GB18030 form shifted by the addend.
    const std::string gb = "http://\xc0\xfd\xd7\xd3.test/\xd2\xb3";
    for (std::size_t k = 0; k < gb.size(); ++k)
        EXPECT_EQ(bytes[483 + k], std::uint8_t(std::uint8_t(gb[k]) + kClipLinkAddend));
    ClipStore store;
    ASSERT_TRUE(ClipStore::parse(bytes, store, error)) << error;
    ASSERT_EQ(store.clips.size(), 1u);
    EXPECT_EQ(store.clips[0].link, "http://例子.test/页");
    EXPECT_EQ(store.clips[0].durationMs, 5000);
    EXPECT_EQ(store.order, ClipOrder::Random);
    EXPECT_FALSE(store.repeat);

    // A link that fills all 300 bytes without an end still reads, cut at 300.
    auto full = bytes;
    for (std::size_t k = 0; k < 300; ++k) full[483 + k] = std::uint8_t('a' + kClipLinkAddend);
    reseal(full);
    ASSERT_TRUE(ClipStore::parse(full, store, error));
    EXPECT_EQ(store.clips[0].link, std::string(300, 'a'));
}

TEST(ClipStoreTest, WriterRejectsWhatTheReaderWouldNot) {
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_FALSE(buildClipStore({}, ClipOrder::InTurn, true, out, error));
    EXPECT_FALSE(buildClipStore(std::vector<ClipSource>(11, {clipBytes('a'), 1, ""}), ClipOrder::InTurn, true, out, error));
    EXPECT_FALSE(buildClipStore({{clipBytes('a'), 1, std::string(300, 'h')}}, ClipOrder::InTurn, true, out, error));
    EXPECT_FALSE(buildClipStore({{{}, 1, ""}}, ClipOrder::InTurn, true, out, error));
    EXPECT_TRUE(buildClipStore({{clipBytes('a'), 1, std::string(299, 'h')}}, ClipOrder::InTurn, true, out, error));
}

TEST(ClipStoreTest, OnlyHttpAndHttpsLinksAreOpened) {
    for (const char* link : {"http://example.test/", "HTTPS://example.test/a?b=c", "https://x"})
        EXPECT_TRUE(isOpenableClipLink(link)) << link;
    for (const char* link : {"", "file:///etc/passwd", "javascript:alert(1)", "ftp://example.test",
                             "http://", "https:///path", "/usr/bin/xterm", "http://a b", "http://a\nb",
                             " http://example.test", "httpx://example.test", "mailto:a@b"})
        EXPECT_FALSE(isOpenableClipLink(link)) << link;
}

TEST(ClipStoreTest, CleanUpTakesEveryCaseOfThePrefixInTheProgramFolderOnly) {
    TempDir dir;
    for (const char* name : {"biTmp__1.swf", "BITMP__2.swf", "bitmp__x", "biTmp__3.swf.tmp-1-2"})
        test::writeText(dir / name, "x");
    for (const char* name : {"keep.swf", "biTmp_1.swf", "xbiTmp__1.swf", "btfc.xl"}) test::writeText(dir / name, "x");
    fs::create_directory(dir / "sub");
    test::writeText(dir / "sub" / "biTmp__9.swf", "x");
    fs::create_directory(dir / "biTmp__dir");
    // A link named like a clip goes; the file it points to stays.
    TempDir outside;
    test::writeText(outside / "target.swf", "x");
    fs::create_symlink(outside / "target.swf", dir / "biTmp__link.swf");

    deleteClipFiles(dir.path());

    std::set<std::string> left;
    for (auto& e : fs::directory_iterator(dir.path())) left.insert(e.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"keep.swf", "biTmp_1.swf", "xbiTmp__1.swf", "btfc.xl", "sub", "biTmp__dir"}));
    EXPECT_TRUE(fs::exists(dir / "sub" / "biTmp__9.swf"));
    EXPECT_TRUE(fs::exists(outside / "target.swf"));
    deleteClipFiles(dir / "missing");  // no folder: nothing happens
}

}  // namespace
}  // namespace kalimo
