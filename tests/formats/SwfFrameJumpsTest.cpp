// Frame jumps written into Flash movies: where the actions land, what they say, the lengths of the
// rewritten movie, and the movies that must be left alone.
#include "formats/SwfFrameJumps.h"

#include "core/FileIO.h"
#include "platform/SwfHeader.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace kalimo {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes uncompressed(const Bytes& movie) {
    if (movie.empty() || movie[0] != 'C') return movie;
    Bytes out(movie.begin(), movie.begin() + 8);
    out[0] = 'F';
    uLongf size = movie[4] | movie[5] << 8 | movie[6] << 16 | uLongf(movie[7]) << 24;
    Bytes body(size - 8);
    uLongf got = body.size();
    EXPECT_EQ(uncompress(body.data(), &got, movie.data() + 8, movie.size() - 8), Z_OK);
    EXPECT_EQ(got, body.size());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The DoAction bodies of a plain movie by the frame they belong to; every length is checked.
std::vector<std::pair<int, Bytes>> frameActions(const Bytes& movie) {
    const std::size_t rectBytes = (5 + 4 * (movie[8] >> 3) + 7) / 8;
    std::size_t at = 8 + rectBytes + 4;
    int frame = 1;
    std::vector<std::pair<int, Bytes>> out;
    while (at < movie.size()) {
        const int codeLen = movie[at] | movie[at + 1] << 8;
        std::size_t len = codeLen & 0x3F, head = 2;
        if (len == 0x3F) len = movie[at + 2] | movie[at + 3] << 8 | movie[at + 4] << 16 | std::size_t(movie[at + 5]) << 24, head = 6;
        EXPECT_LE(at + head + len, movie.size());
        const int code = codeLen >> 6;
        if (code == 12) out.emplace_back(frame, Bytes(movie.begin() + std::ptrdiff_t(at + head), movie.begin() + std::ptrdiff_t(at + head + len)));
        if (code == 1) ++frame;
        at += head + len;
        if (code == 0) break;
    }
    return out;
}

const Bytes kGoto20Play{0x81, 0x02, 0x00, 19, 0x00, 0x06};
const Bytes kGoto12Play{0x81, 0x02, 0x00, 11, 0x00, 0x06};

SimpleSwf movieOf(int frames, bool compressed, int version = 8) {
    SimpleSwf movie;
    movie.frames = std::uint16_t(frames);
    movie.compressed = compressed;
    movie.version = version;
    movie.rectColor = 0xFF0000;
    movie.rect = {10, 10, 20, 20};
    return movie;
}

bool contains(const Bytes& hay, const Bytes& needle) {
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

TEST(SwfFrameJumps, ActionsLandInTheirFramesAndLengthsAreRight) {
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "CWS" : "FWS");
        const Bytes original = buildSimpleSwf(movieOf(150, compressed));
        const SwfRewrite r = addSwfFrameJumps(original, {{1, 20, true}, {120, 12, false}});
        ASSERT_FALSE(r.movie.empty()) << r.error;
        EXPECT_EQ(r.frameCount, 150);
        EXPECT_EQ(r.movie[0], compressed ? 'C' : 'F');
        const auto header = readSwfHeader(r.movie).header;
        ASSERT_TRUE(header);
        EXPECT_EQ(header->frameCount, 150);
        const Bytes plain = uncompressed(r.movie);
        EXPECT_EQ(header->fileLength, plain.size());

        const auto actions = frameActions(plain);
        ASSERT_EQ(actions.size(), 2u);
        EXPECT_EQ(actions[0].first, 1);
        EXPECT_EQ(actions[1].first, 120);
        // Frame 120: go to frame 12 (11 counted from 0) and play, every time.
        EXPECT_EQ(actions[1].second, (Bytes{0x81, 0x02, 0x00, 11, 0x00, 0x06, 0x00}));
        // Frame 1: only the first time, marked in a variable; then to frame 20 and play.
        const Bytes& first = actions[0].second;
        EXPECT_TRUE(contains(first, kGoto20Play));
        EXPECT_TRUE(contains(first, {0x1C}));  // GetVariable
        EXPECT_TRUE(contains(first, {0x1D}));  // SetVariable
        // The If jumps from its end exactly to the closing end-of-actions byte.
        const Bytes ifAction{0x9D, 0x02, 0x00};
        const auto ifAt = std::search(first.begin(), first.end(), ifAction.begin(), ifAction.end());
        ASSERT_NE(ifAt, first.end());
        const std::size_t afterIf = std::size_t(ifAt - first.begin()) + 5;
        const std::size_t offset = ifAt[3] | ifAt[4] << 8;
        EXPECT_EQ(afterIf + offset, first.size() - 1);
        EXPECT_EQ(first.back(), 0x00);

        // Everything else is the original movie, tag for tag.
        EXPECT_EQ(plain.size(), uncompressed(original).size() + 2 + first.size() + 2 + actions[1].second.size());
    }
}

TEST(SwfFrameJumps, OldMoviesJumpEveryTimeAndLongTagsAreCopied) {
    // Version 3 knows no variables: the jump is unconditional.
    SwfRewrite r = addSwfFrameJumps(buildSimpleSwf(movieOf(30, false, 3)), {{1, 20, true}});
    ASSERT_FALSE(r.movie.empty()) << r.error;
    auto actions = frameActions(r.movie);
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].second, (Bytes{0x81, 0x02, 0x00, 19, 0x00, 0x06, 0x00}));

    // A movie with tags of the long form (a 150-colour movie has one shape per frame).
    SimpleSwf colours = movieOf(150, true);
    for (int f = 1; f <= 150; ++f) colours.frameColors.push_back(std::uint32_t(f) << 16);
    r = addSwfFrameJumps(buildSimpleSwf(colours), {{120, 12, false}});
    ASSERT_FALSE(r.movie.empty()) << r.error;
    actions = frameActions(uncompressed(r.movie));
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].first, 120);
}

TEST(SwfFrameJumps, MoviesThatCannotBeRewritten) {
    const Bytes good = buildSimpleSwf(movieOf(30, false));
    const Bytes goodZ = buildSimpleSwf(movieOf(30, true));
    Bytes lzma = good;
    lzma[0] = 'Z';
    // FileAttributes with the ActionScript 3 flag, right after the header fields.
    Bytes as3 = good;
    const std::size_t tagsAt = 8 + (5 + 4 * (good[8] >> 3) + 7) / 8 + 4;
    as3.insert(as3.begin() + std::ptrdiff_t(tagsAt), {std::uint8_t(69 << 6 | 4), std::uint8_t(69 >> 2), 0x08, 0, 0, 0});
    const std::uint32_t as3Length = std::uint32_t(as3.size());
    for (int i = 0; i < 4; ++i) as3[4 + i] = std::uint8_t(as3Length >> (8 * i));
    Bytes cut = good;
    cut.resize(good.size() - 3);
    Bytes cutZ = goodZ;
    cutZ.resize(goodZ.size() / 2);
    // A tag that claims more than the movie holds.
    Bytes longTag = good;
    longTag[tagsAt] = std::uint8_t(9 << 6 | 0x3F);
    longTag[tagsAt + 1] = std::uint8_t(9 >> 2);
    longTag.insert(longTag.begin() + std::ptrdiff_t(tagsAt + 2), {0xFF, 0xFF, 0xFF, 0x7F});
    Bytes hugeLength = good;
    hugeLength[7] = 0xFF;

    const struct {
        const char* name;
        Bytes movie;
        std::vector<SwfFrameJump> jumps;
        const char* error;
    } cases[] = {
        {"lzma", lzma, {{1, 20, true}}, "LZMA"},
        {"as3", as3, {{1, 20, true}}, "ActionScript 3"},
        {"cut short", cut, {{1, 20, true}}, "cut short"},
        {"zlib cut short", cutZ, {{1, 20, true}}, "damaged"},
        {"tag past the end", longTag, {{1, 20, true}}, "damaged"},
        {"claims 4 GB", hugeLength, {{1, 20, true}}, "too large"},
        {"frame beyond the movie", good, {{31, 12, false}}, "has 30 frames"},
        {"not a movie", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}, {{1, 20, true}}, "not a Flash movie"},
        {"empty", Bytes{}, {{1, 20, true}}, "too short"},
    };
    for (const auto& c : cases) {
        const SwfRewrite r = addSwfFrameJumps(c.movie, c.jumps);
        EXPECT_TRUE(r.movie.empty()) << c.name;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
    }
}

TEST(SwfFrameJumps, FileRewriteLeavesShortAndBadMoviesAlone) {
    test::TempDir dir;
    const auto plan = [](int frames) {
        return frames > 20 ? std::vector<SwfFrameJump>{{1, 20, true}} : std::vector<SwfFrameJump>{};
    };
    ASSERT_TRUE(writeFileAtomic(dir / "long.swf", buildSimpleSwf(movieOf(30, true))));
    ASSERT_TRUE(writeFileAtomic(dir / "short.swf", buildSimpleSwf(movieOf(20, true))));
    test::writeText(dir / "junk.swf", "CWS\x08junk");
    std::string error;
    EXPECT_TRUE(writeSwfWithFrameJumps(dir / "long.swf", dir / "out.swf", plan, &error)) << error;
    EXPECT_EQ(frameActions(uncompressed(*readWholeFile(dir / "out.swf"))).size(), 1u);
    fs::remove(dir / "out.swf");
    for (const char* name : {"short.swf", "junk.swf", "missing.swf"}) {
        EXPECT_FALSE(writeSwfWithFrameJumps(dir / name, dir / "out.swf", plan, &error)) << name;
        EXPECT_FALSE(fs::exists(dir / "out.swf")) << name;
    }
}

}  // namespace
}  // namespace kalimo
