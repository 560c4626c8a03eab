// The desktop comparison: edges and our own windows left out, size changes counted, small
// screens compared whole.
#include "saver/ScreenChange.h"

#include <gtest/gtest.h>

#include <vector>

namespace kalimo {
namespace {

struct Grab {
    int width, height, bpl;
    std::vector<std::uint8_t> bytes;
    Grab(int w, int h, int padding = 0) : width(w), height(h), bpl(w * 4 + padding), bytes(std::size_t(bpl) * h, 0) {}
    void poke(int x, int y) { bytes[std::size_t(y) * bpl + std::size_t(x) * 4 + 1] ^= 0xff; }
    PixelView view() const { return {bytes.data(), width, height, bpl, 4}; }
};

TEST(ScreenChangeTest, WhatCounts) {
    struct Case {
        const char* name;
        int x, y;  // the changed pixel
        std::vector<ScreenRect> ignore;
        bool changed;
    };
    const std::vector<Case> cases{
        {"nothing changed", -1, -1, {}, false},
        {"middle", 100, 300, {}, true},
        {"top edge row 59", 100, 59, {}, false},
        {"row 60", 100, 60, {}, true},
        {"bottom edge", 100, 768 - 60, {}, false},
        {"last compared row", 1365, 768 - 61, {}, true},
        {"inside our window", 500, 400, {{400, 300, 300, 200}}, false},
        {"right beside our window", 700, 400, {{400, 300, 300, 200}}, true},
        {"between two of our windows", 350, 400, {{0, 300, 350, 200}, {351, 300, 100, 200}}, true},
        {"inside the second of two overlapping windows", 440, 400, {{0, 300, 420, 200}, {400, 300, 100, 200}}, false},
        {"our window reaching off screen", 1300, 400, {{1200, 300, 900, 200}}, false},
    };
    for (const Case& c : cases) {
        Grab a(1366, 768, 8), b(1366, 768, 8);
        if (c.x >= 0) b.poke(c.x, c.y);
        EXPECT_EQ(desktopChanged(a.view(), b.view(), c.ignore), c.changed) << c.name;
    }
}

TEST(ScreenChangeTest, PaddingBytesAndSizes) {
    Grab a(100, 200, 8), b(100, 200, 8);
    b.bytes[std::size_t(100) * b.bpl + 400 + 3] = 0x55;  // padding past the row's pixels
    EXPECT_FALSE(desktopChanged(a.view(), b.view()));
    EXPECT_TRUE(desktopChanged(Grab(100, 200).view(), Grab(100, 201).view()));
    EXPECT_TRUE(desktopChanged(Grab(100, 200).view(), Grab(101, 200).view()));
    // A screen shorter than both edges is compared whole instead of reading outside the grab.
    Grab small1(40, 100), small2(40, 100);
    small2.poke(3, 5);
    EXPECT_TRUE(desktopChanged(small1.view(), small2.view()));
    EXPECT_TRUE(desktopChanged(PixelView{}, small1.view()));
}

TEST(ScreenChangeTest, DueEvery30sOnceIdle) {
    EXPECT_FALSE(screenCheckDue(100000, 80000, 0, false));      // idle only 20 s
    EXPECT_TRUE(screenCheckDue(100000, 60000, 0, false));
    EXPECT_FALSE(screenCheckDue(100000, 60000, 75000, false));  // checked 25 s ago
    EXPECT_FALSE(screenCheckDue(100000, 60000, 0, true));       // a show is on
}

}  // namespace
}  // namespace kalimo
