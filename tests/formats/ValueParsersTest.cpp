#include "formats/ValueParsers.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace kalimo {
namespace {

TEST(ValueParsersTest, ByteLists) {
    struct Case {
        std::string text;
        int read;
        std::vector<int> expected;  // the first entries; the rest must be 0
    };
    std::string sixty;
    for (int i = 1; i <= 60; ++i) sixty += std::to_string(i) + ",";
    const Case cases[] = {
        {"3,5,,7", 2, {3, 5, 0, 0}},           // an empty element ends the list
        {"1.2.3", 3, {1, 2, 3}},                // dots separate like commas
        {" 1 , 2\t,3 ", 3, {1, 2, 3}},          // blanks and tabs ignored
        {"300,-1,256", 3, {44, 255, 0}},        // low 8 bits
        {"", 0, {0}},
        {",4", 0, {0, 0}},
        {"7,", 1, {7, 0}},
        {"x,2", 2, {0, 2}},                     // not a number: 0, but the list goes on
        {sixty, 30, {1, 2, 3}},                 // capacity 30
    };
    for (const auto& c : cases) {
        std::array<std::uint8_t, 30> out;
        out.fill(0xAA);
        EXPECT_EQ(parseByteList(c.text, out), c.read) << c.text;
        for (std::size_t i = 0; i < out.size(); ++i) {
            int want = i < c.expected.size() ? c.expected[i] : (i < std::size_t(c.read) ? int(i + 1) : 0);
            EXPECT_EQ(out[i], want) << c.text << " entry " << i;
        }
    }
    std::array<std::uint8_t, 5> full{9, 9, 9, 9, 9};
    EXPECT_EQ(leadingNonZero(full), 5);
    std::array<std::uint8_t, 5> part{9, 9, 0, 9, 9};
    EXPECT_EQ(leadingNonZero(part), 2);
}

TEST(ValueParsersTest, Quads) {
    struct Case {
        const char* text;
        int index;
        bool offset;
        Quad expected;
    };
    const Case cases[] = {
        {"38.132.500.500", 0, false, {38, 132, 500, 500}},
        {"38,132,500,500", 0, false, {38, 132, 500, 500}},
        {" 38 ,\t132, 500,500", 0, false, {38, 132, 500, 500}},
        {"10,20", 0, false, {10, 20, 0, 0}},            // missing numbers are 0
        {"1,,3,4", 0, false, {1, 0, 3, 4}},             // an empty element is 0 here
        {"1,2,3,4,5,6,7,8", 1, false, {5, 6, 7, 8}},
        {"1,2,3,4,5,6,7,8", 3, false, {0, 0, 0, 0}},    // beyond the text
        {"", 0, false, {0, 0, 0, 0}},
        {"", 0, true, {0, 0, 0, 0}},                    // an empty value gets no offset
        {"10,20,1,2", 0, true, {181, 36, 1, 2}},
        {"10,20,1,2", 5, true, {171, 16, 0, 0}},        // zero quads beyond the text do
        {"70000,-5,-40000,99999999999", 0, false, {4464, -5, 25536, -1}},  // low 16 bits
        {"12abc,+7", 0, false, {12, 7, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseQuad(c.text, c.index, c.offset, 171, 16), c.expected) << c.text << " #" << c.index;

    EXPECT_EQ(parseQuint("1,2,3,4,5,6,7,8,9,10", 1), (Quint{6, 7, 8, 9, 10}));
    EXPECT_EQ(parseQuint("1.2.3", 0), (Quint{1, 2, 3, 0, 0}));
    EXPECT_EQ(parseQuint("1,2,3", 4), (Quint{}));
    EXPECT_EQ(toRect(Quad{1, 2, 3, 4}), (Rect16{1, 2, 3, 4}));
}

TEST(ValueParsersTest, PathsGetTheOffsetOnEveryPoint) {
    PathPoints p = parsePath("10,20,1,2,30,40,3,4", true, 171, 16);
    EXPECT_EQ(p[0], (PathPoint{181, 36, 1, 2}));
    EXPECT_EQ(p[1], (PathPoint{201, 56, 3, 4}));
    for (int k = 2; k < kPathPoints; ++k) EXPECT_EQ(p[std::size_t(k)], (PathPoint{171, 16, 0, 0})) << k;
    PathPoints empty = parsePath("", true, 171, 16);
    for (const auto& point : empty) EXPECT_EQ(point, PathPoint{});

    AlphaPath a = parseAlphaPath("-5,0,40,255,60,3,41,60,60,255");
    EXPECT_EQ(a[0], (AlphaStep{-5, 0, 40, 255, 60}));
    EXPECT_EQ(a[1], (AlphaStep{3, 41, 60, 60, 255}));
    EXPECT_EQ(a[2], AlphaStep{});
}

TEST(ValueParsersTest, CommaFieldTurnsDotsAndStarsIntoCommas) {
    EXPECT_EQ(commaField("a,Hello*world.x,b", 2), "Hello,world,x");
    EXPECT_EQ(commaField("a,b", 5), "0");
}

}  // namespace
}  // namespace kalimo
