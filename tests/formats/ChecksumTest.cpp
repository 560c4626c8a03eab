#include "formats/Checksum.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kalimo {
namespace {

// Bit-by-bit CRC with the reflected polynomial 0xA001, the definition the table must reproduce.
std::uint16_t bitwiseCrc(std::uint16_t value, const std::string& data) {
    for (unsigned char byte : data) {
        value ^= byte;
        for (int i = 0; i < 8; ++i) value = (value & 1) ? static_cast<std::uint16_t>((value >> 1) ^ 0xA001) : value >> 1;
    }
    return value;
}

const std::string kSample = "123456789";
const auto* kSampleBytes = reinterpret_cast<const std::uint8_t*>(kSample.data());

TEST(ChecksumTest, MatchesTheReflectedPolynomialFromEachKindsStart) {
    ASSERT_EQ(bitwiseCrc(0, kSample), 0xBB3D);  // the CRC-16/ARC check value: the reference is right
    initCheckTable();
    for (int kind : {0, 1, 2, 3, 4, 5, 123, 255})
        EXPECT_EQ(computeCheck(kind, kSampleBytes, kSample.size()), bitwiseCrc(checkStartValue(kind), kSample)) << kind;
    EXPECT_EQ(computeCheck(3, kSampleBytes, 0), checkStartValue(3));
}

TEST(ChecksumTest, KindsHaveFiveDistinctStartsAndOnlyTheLowByteCounts) {
    std::set<std::uint16_t> starts{checkStartValue(1), checkStartValue(2), checkStartValue(3), checkStartValue(4),
                                   checkStartValue(5)};
    EXPECT_EQ(starts.size(), 5u);
    EXPECT_EQ(checkStartValue(0), checkStartValue(9));
    EXPECT_EQ(computeCheck(0x101, kSampleBytes, 9), computeCheck(1, kSampleBytes, 9));
    EXPECT_EQ(computeCheck(0x7F04, kSampleBytes, 9), computeCheck(4, kSampleBytes, 9));
}

// Existing files depend on these exact values: a change to a start value or the table shows here.
TEST(ChecksumTest, ValuesAreStable) {
    EXPECT_EQ(computeCheck(1, kSampleBytes, 9), 0x68ED);
    EXPECT_EQ(computeCheck(2, kSampleBytes, 9), 0x6B10);
    EXPECT_EQ(computeCheck(3, kSampleBytes, 9), 0x34E7);
    EXPECT_EQ(computeCheck(4, kSampleBytes, 9), 0x4E7B);
    EXPECT_EQ(computeCheck(7, kSampleBytes, 9), 0x862D);
}

TEST(ChecksumTest, ScramblingWrapsAroundAndRoundTrips) {
    const std::vector<std::uint8_t> plain = {0x00, 0x41, 0xC8, 0xFF};
    for (std::uint8_t addend : {kSceneScriptAddend, kCropTableAddend}) {
        auto stored = scrambleBytes(plain, addend);
        EXPECT_EQ(stored[0], addend);
        EXPECT_EQ(stored[3], static_cast<std::uint8_t>(0xFF + addend));
        EXPECT_EQ(unscrambleBytes(stored, addend), plain);
    }
    EXPECT_NE(kSceneScriptAddend, kCropTableAddend);
}

}  // namespace
}  // namespace kalimo
