#include "platform/SwfHeader.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace kalimo {
namespace {

std::vector<std::uint8_t> compressed(const std::vector<std::uint8_t>& plain) {
    // "CWS": the first 8 bytes stay, the rest is one zlib stream.
    std::vector<std::uint8_t> out(plain.begin(), plain.begin() + 8);
    out[0] = 'C';
    uLongf size = compressBound(plain.size());
    std::vector<std::uint8_t> z(size);
    EXPECT_EQ(compress2(z.data(), &size, plain.data() + 8, plain.size() - 8, 9), Z_OK);
    out.insert(out.end(), z.begin(), z.begin() + size);
    return out;
}

TEST(SwfHeaderTest, ReadsPlainAndZlibMovies) {
    SimpleSwf movie;
    movie.width = 550;
    movie.height = 400;
    movie.frameRate = 24.5;
    movie.frames = 150;
    movie.version = 10;
    movie.rectColor = 0xFF0000;
    movie.rect = {10, 10, 100, 50};
    const auto plain = buildSimpleSwf(movie);
    for (const auto& bytes : {plain, compressed(plain)}) {
        auto result = readSwfHeader(bytes);
        ASSERT_TRUE(result.header) << result.error;
        const SwfHeader& h = *result.header;
        EXPECT_EQ(h.compression, bytes[0]);
        EXPECT_EQ(h.version, 10);
        EXPECT_EQ(h.fileLength, plain.size());
        EXPECT_EQ(h.widthPx(), 550);
        EXPECT_EQ(h.heightPx(), 400);
        EXPECT_EQ(h.frameRateRaw, 24 * 256 + 128);
        EXPECT_DOUBLE_EQ(h.frameRate(), 24.5);
        EXPECT_EQ(h.frameCount, 150);
    }
}

TEST(SwfHeaderTest, SignedStageCoordinatesAndWideFields) {
    // A RECT of 31-bit fields with negative minimums, hand-packed: nbits=31, xMin=-20, xMax=2^30-1,
    // yMin=-(2^30), yMax=0 (5 + 124 bits = 17 bytes), then rate 30.0 and 7 frames.
    std::vector<bool> bits;
    auto push = [&](std::int64_t v, int n) {
        for (int i = n - 1; i >= 0; --i) bits.push_back((v >> i) & 1);
    };
    push(31, 5);
    push(-20, 31);
    push((1 << 30) - 1, 31);
    push(-(1 << 30), 31);
    push(0, 31);
    std::vector<std::uint8_t> bytes{'F', 'W', 'S', 6, 100, 0, 0, 0};
    for (std::size_t i = 0; i < bits.size(); i += 8) {
        std::uint8_t b = 0;
        for (std::size_t k = 0; k < 8; ++k) b = std::uint8_t(b << 1 | (i + k < bits.size() && bits[i + k]));
        bytes.push_back(b);
    }
    ASSERT_EQ(bytes.size(), 8u + 17u);
    bytes.insert(bytes.end(), {0, 30, 7, 0});
    auto result = readSwfHeader(bytes);
    ASSERT_TRUE(result.header) << result.error;
    EXPECT_EQ(result.header->xMin, -20);
    EXPECT_EQ(result.header->xMax, (1 << 30) - 1);
    EXPECT_EQ(result.header->yMin, -(1 << 30));
    EXPECT_EQ(result.header->yMax, 0);
    EXPECT_EQ(result.header->frameRateRaw, 30 * 256);
    EXPECT_EQ(result.header->frameCount, 7);
}

TEST(SwfHeaderTest, RejectsDamagedAndUnsupportedHeaders) {
    const auto good = buildSimpleSwf({});
    const auto z = compressed(good);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"signature only", {'F', 'W', 'S'}},
        {"not a movie", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0}},
        {"LZMA", {'Z', 'W', 'S', 13, 100, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"fixed part only", std::vector<std::uint8_t>(good.begin(), good.begin() + 8)},
        {"cut inside the stage size", std::vector<std::uint8_t>(good.begin(), good.begin() + 10)},
        {"cut before the frame count", std::vector<std::uint8_t>(good.begin(), good.begin() + 18)},
        // 31-bit fields claim 17 bytes of RECT; only 4 follow.
        {"hostile bit length", {'F', 'W', 'S', 8, 200, 0, 0, 0, 0xF8, 0xFF, 0xFF, 0xFF}},
        {"length smaller than the header", [&] { auto b = good; b[4] = 9, b[5] = b[6] = b[7] = 0; return b; }()},
        {"zlib stream cut short", std::vector<std::uint8_t>(z.begin(), z.begin() + 11)},
        {"zlib garbage", {'C', 'W', 'S', 8, 100, 0, 0, 0, 0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        auto result = readSwfHeader(c.bytes);
        EXPECT_FALSE(result.header) << c.name;
        EXPECT_FALSE(result.error.empty()) << c.name;
    }
    EXPECT_NE(readSwfHeader(cases[3].bytes).error.find("ZWS"), std::string::npos);
}

TEST(SwfHeaderTest, CompressedMovieClaimingGigabytesCostsOnlyItsHeader) {
    // A zlib stream of 16 MiB of zeros behind a header that claims 4 GiB: only the header is inflated.
    std::vector<std::uint8_t> plain = buildSimpleSwf({});
    plain.resize(plain.size() + (16u << 20));
    plain[4] = plain[5] = plain[6] = plain[7] = 0xFF;
    auto bytes = compressed(plain);
    auto result = readSwfHeader(bytes);
    ASSERT_TRUE(result.header) << result.error;
    EXPECT_EQ(result.header->fileLength, 0xFFFFFFFFu);
}

TEST(SwfHeaderTest, ReadsFromAFile) {
    test::TempDir dir;
    SimpleSwf movie;
    movie.frames = 42;
    auto bytes = buildSimpleSwf(movie);
    test::writeBytes(dir / "m.swf", std::vector<unsigned char>(bytes.begin(), bytes.end()));
    auto result = readSwfHeaderFile(dir / "m.swf");
    ASSERT_TRUE(result.header) << result.error;
    EXPECT_EQ(result.header->frameCount, 42);
    EXPECT_FALSE(readSwfHeaderFile(dir / "missing.swf").header);
}

}  // namespace
}  // namespace kalimo
