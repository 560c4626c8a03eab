// Title and artist shown for a song: the ID3 version 1 tag, else the file name.

#include "saver/SongTag.h"
#include "saver/Mp3Fixtures.h"

#include <gtest/gtest.h>

namespace kalimo {
namespace {
using test::TempDir;

std::string tagBytes(const std::string& title, const std::string& artist) {
    std::string tag(128, '\0');
    tag.replace(0, 3, "TAG");
    tag.replace(3, std::min<std::size_t>(title.size(), 30), title.substr(0, 30));
    tag.replace(33, std::min<std::size_t>(artist.size(), 30), artist.substr(0, 30));
    return tag;
}

TEST(SongTag, FoldsTabsAndDoubleBlanks) {
    EXPECT_EQ(foldBlanks("a\tb"), "a b");
    EXPECT_EQ(foldBlanks("a  b   c    d"), "a b c d");
    EXPECT_EQ(foldBlanks("\t\t x \t"), " x ");
    EXPECT_EQ(foldBlanks(""), "");
}

TEST(SongTag, FieldsEndAtTheirFirstNulAndAreGb18030) {
    auto tag = parseSongTag(tagBytes("\xd4\xc2\xc1\xc1", std::string("Teresa\0junk", 11)));
    EXPECT_TRUE(tag.present);
    EXPECT_EQ(tag.title, "月亮");
    EXPECT_EQ(tag.artist, "Teresa");
    // A 30-byte field with no NUL takes all 30 bytes and nothing of the next field.
    tag = parseSongTag(tagBytes(std::string(30, 'T'), std::string(30, 'A')));
    EXPECT_EQ(tag.title, std::string(30, 'T'));
    EXPECT_EQ(tag.artist, std::string(30, 'A'));
    EXPECT_FALSE(parseSongTag(std::string(128, 'x')).present);
    EXPECT_FALSE(parseSongTag("TAG").present);
}

TEST(SongTag, ShownTitleAndArtist) {
    TempDir dir;
    test::makeMp3(dir.path(), "tagged.mp3", {.seconds = 0.5, .title = "Two  Blanks\tand Tab", .artist = "The   Band"});
    test::makeMp3(dir.path(), "plain song.mp3", {.seconds = 0.5});
    // A tag with an empty title still gives its artist; the title falls back to the file name.
    std::string untitled(200, 'x');
    untitled += tagBytes("", "Someone");
    test::writeText(dir / "晚风.mp3", untitled);
    // Too short to hold a tag after any audio: no tag.
    test::writeText(dir / "tiny.mp3", tagBytes("Title", "Artist"));

    struct Case {
        const char* file;
        const char* title;
        const char* artist;
    } cases[] = {
        {"tagged.mp3", "Two Blanks and Tab", "The Band"},
        {"plain song.mp3", "plain song", ""},
        {"晚风.mp3", "晚风", "Someone"},
        {"tiny.mp3", "tiny", ""},
        {"missing.mp3", "missing", ""},
    };
    for (const auto& c : cases) {
        auto shown = songTitleFor(dir / c.file);
        EXPECT_EQ(shown.title, c.title) << c.file;
        EXPECT_EQ(shown.artist, c.artist) << c.file;
    }
}

}  // namespace
}  // namespace kalimo
