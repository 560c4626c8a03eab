#include "player/Captions.h"

#include "player/Surface.h"
#include "tests/support/Application.h"

#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kalimo {
namespace {

// Fake widths: ASCII 10, anything else 20 per character.
int fakeWidth(std::string_view s) {
    int w = 0;
    for (unsigned char c : s) {
        if (c < 0x80) w += 10;
        else if (c >= 0xC0) w += 20;
    }
    return w;
}

struct BreakCase {
    const char* text;
    int width;
    std::vector<std::string> lines;
};

TEST(CaptionLines, BreaksBetweenCharactersOnly) {
    const std::vector<BreakCase> cases = {
        {"hello", 100, {"hello"}},
        {"ab中文cd", 55, {"ab中", "文cd"}},                  // 文 would reach 60 and moves whole
        {"中文中文", 60, {"中文", "中文"}},                   // exactly the width does not fit
        {"ab", 20, {"a", "b"}},
        {"第一行\r\n第二行", 200, {"第一行", "第二行"}},     // "##" arrives as CR LF
        {"a\r\n\r\nb", 100, {"a", "", "b"}},
        {"a\nb\rc", 100, {"a", "b", "c"}},
        {"end\r\n", 100, {"end"}},
        {"中中a", 15, {"中", "中", "a"}},                    // wider than the box: alone on a line
        {"中a", 0, {"中", "a"}},
        {"", 100, {}},
    };
    for (const BreakCase& c : cases) EXPECT_EQ(breakCaptionLines(c.text, c.width, fakeWidth), c.lines) << c.text;
}

TEST(CaptionLines, LongMixedTextKeepsEveryCharacterWhole) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += i % 3 ? "字" : "x";
    text += "\xF0\x9F\x98\x80";   // four-byte character
    const auto lines = breakCaptionLines(text, 75, fakeWidth);
    std::string joined;
    for (const std::string& line : lines) {
        EXPECT_LT(fakeWidth(line), 75);
        EXPECT_FALSE(line.empty());
        // A line never starts with a continuation byte.
        EXPECT_NE(static_cast<unsigned char>(line[0]) & 0xC0, 0x80) << line;
        joined += line;
    }
    EXPECT_EQ(joined, text);
}

TEST(CaptionLines, BrokenUtf8DoesNotHang) {
    const std::string text = "\xE4\xB8" "a\xFF\x80中";
    const auto lines = breakCaptionLines(text, 15, fakeWidth);
    std::string joined;
    for (const auto& l : lines) joined += l;
    EXPECT_EQ(joined, text);
}

TEST(CaptionLines, EffectOffsetsDependOnTextHeight) {
    struct Case {
        int effect, height, dx, dy;
        bool drawn;
    };
    const std::vector<Case> cases = {
        {0, 20, 0, 0, false}, {1, 55, -1, 1, true}, {1, 56, -2, 2, true},  {2, 20, 1, 1, true},
        {2, 80, 2, 2, true},  {3, 20, 2, 2, true},  {3, 56, 3, 3, true},   {4, 20, -1, -1, true},
        {4, 56, -2, -2, true}, {5, 20, 0, 0, true}, {200, 60, 0, 0, true},
    };
    for (const Case& c : cases) {
        const CaptionOffset o = captionEffectOffset(c.effect, c.height);
        EXPECT_EQ(o.dx, c.dx) << c.effect << "/" << c.height;
        EXPECT_EQ(o.dy, c.dy) << c.effect << "/" << c.height;
        EXPECT_EQ(o.drawn, c.drawn) << c.effect << "/" << c.height;
    }
}

constexpr std::uint16_t kInk = toPixel565(255, 255, 0);
constexpr std::uint16_t kGrey = toPixel565(170, 170, 170);
constexpr std::int32_t kInkColour = 255 + 255 * 256;   // yellow

struct CaptionRender : ::testing::Test {
    static void SetUpTestSuite() { test::application<QGuiApplication>(); }

    std::unique_ptr<Surface> render(const CaptionLine& c, int w = 400, int h = 300) {
        auto s = Surface::create(400, 300);
        s->clearRaw(0);
        s->setColorKey(Rgb{0, 0, 0});
        EXPECT_EQ(renderCaptionInto(s.get(), c, w, h), 0);
        return s;
    }

    static CaptionLine caption(const char* text, int effect = 0, int height = 24) {
        CaptionLine c;
        c.faceName = "华文行楷";
        c.height = std::uint8_t(height);
        c.weight = 400;
        c.effect = std::uint8_t(effect);
        c.colour = kInkColour;
        c.text = text;
        return c;
    }

    // Rows that hold at least one pixel equal to `p`.
    static std::vector<int> rowsWith(const Surface& s, std::uint16_t p) {
        std::vector<int> rows;
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x)
                if (s.pixel(x, y) == p) {
                    rows.push_back(y);
                    break;
                }
        return rows;
    }
    static int countOf(const Surface& s, std::uint16_t p) {
        int n = 0;
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x) n += s.pixel(x, y) == p;
        return n;
    }
};

TEST_F(CaptionRender, EachEffectDrawsAGreyCopyAtItsOffset) {
    for (int height : {24, 60}) {
        const auto plain = render(caption("影子Ab", 0, height));
        ASSERT_GT(countOf(*plain, kInk), 20);
        EXPECT_EQ(countOf(*plain, kGrey), 0);
        for (int effect : {1, 2, 3, 4, 7}) {
            const auto shaded = render(caption("影子Ab", effect, height));
            // Letters are drawn with a whole-pixel offset, so the grey copy is the plain letters
            // moved by (dx, dy) wherever the letters themselves do not cover it.
            const int big = height >= 56;   // the test font's measured height follows the cell height
            const CaptionOffset o = captionEffectOffset(effect, big ? 56 : 20);
            int grey = 0;
            for (int y = 0; y < 300; ++y) {
                for (int x = 0; x < 400; ++x) {
                    const bool letter = plain->pixel(x, y) == kInk;
                    const int sx = x - o.dx, sy = y - o.dy;
                    const bool copy = sx >= 0 && sy >= 0 && sx < 400 && sy < 300 && plain->pixel(sx, sy) == kInk;
                    const std::uint16_t want = letter ? kInk : copy ? kGrey : 0;
                    ASSERT_EQ(shaded->pixel(x, y), want) << "effect " << effect << " at " << x << "," << y;
                    grey += want == kGrey;
                }
            }
            if (effect <= 4) EXPECT_GT(grey, 10) << effect;
            else EXPECT_EQ(grey, 0);
        }
    }
}

TEST_F(CaptionRender, LinesFollowTheLineStepAndTheBoxHeight) {
    const auto one = render(caption("中"));
    const auto rowsOne = rowsWith(*one, kInk);
    ASSERT_FALSE(rowsOne.empty());

    const auto two = render(caption("中\r\n中"));
    const auto rowsTwo = rowsWith(*two, kInk);
    ASSERT_GT(rowsTwo.size(), rowsOne.size());
    const int step = rowsTwo.back() - rowsOne.back();
    EXPECT_GE(step, 20);   // one text height of a 24-pixel font
    EXPECT_LE(step, 26);

    CaptionLine spaced = caption("中\r\n中");
    spaced.lineSpacing = 7;
    const auto rowsSpaced = rowsWith(*render(spaced), kInk);
    EXPECT_EQ(rowsSpaced.back() - rowsOne.back(), step + 7);

    // A box lower than one step shows the first line only.
    const auto cut = render(caption("中\r\n中\r\n中"), 400, step - 1);
    EXPECT_EQ(rowsWith(*cut, kInk), rowsOne);
}

TEST_F(CaptionRender, LettersStayInsideTheBoxWidth) {
    const char* text = "春眠不觉晓 处处闻啼鸟 Night comes with wind and rain";
    const auto s = render(caption(text), 120);
    int lowest = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            if (s->pixel(x, y) == kInk) {
                ASSERT_LT(x, 120) << x << "," << y;
                lowest = y;
            }
    EXPECT_GT(lowest, 3 * 20);   // wrapped onto several lines
}

TEST_F(CaptionRender, CharacterWiderThanTheBoxGetsItsOwnLine) {
    const auto s = render(caption("中文字", 0, 24), 5);
    const auto rows = rowsWith(*s, kInk);
    ASSERT_FALSE(rows.empty());
    EXPECT_GT(rows.back(), 2 * 20);   // three lines
}

TEST_F(CaptionRender, BlackTextLeavesOnlyTheKey) {
    CaptionLine c = caption("看不见的字");
    c.colour = 0;
    const auto s = render(c);
    EXPECT_EQ(countOf(*s, 0), 400 * 300);
}

TEST_F(CaptionRender, DesignFaceNamesFindAnInstalledFont) {
    for (const char* face : {"华文行楷", "宋体", "黑体", "楷体", "微软雅黑", "NoSuchFace"}) {
        QStringList families;
        for (const auto& f : captionFontFamilies(face)) families << QString::fromStdString(f);
        QFont font;
        font.setFamilies(families);
        const QString used = QFontInfo(font).family();
        EXPECT_TRUE(used == "AR PL UKai CN" || used == "WenQuanYi Micro Hei") << face << " -> " << used.toStdString();
    }
    EXPECT_EQ(captionFontFamilies("华文行楷")[1], "AR PL UKai CN");
}

TEST_F(CaptionRender, MissingSurfaceIsRefused) {
    EXPECT_LT(renderCaptionInto(nullptr, caption("字"), 100, 100), 0);
}

}  // namespace
}  // namespace kalimo
