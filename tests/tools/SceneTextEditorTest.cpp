// The scene text editor's caption file: stored form of a line, add / delete / move, save.
#include "tools/SceneTextEditor.h"

#include "core/ConfigStore.h"
#include "core/TextCodec.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace kalimo {
namespace {
namespace fs = std::filesystem;

std::string contents(const fs::path& file, int n) {
    return ConfigStore(file).readString("CONTENTS", "CONTENTS_" + std::to_string(n), "<none>");
}

TEST(SceneTextEditor, StoredLineEscapesWhatTheReaderWouldCut) {
    SceneTextStyle style;
    struct Case {
        int height;
        std::string text, stored, readBack;
    } cases[] = {
        {37, "春天,来了", "华文行楷,37,400,0,0,0,0,10,255,春天*来了", "春天,来了"},
        {37, "第一行\r\n第二行", "华文行楷,37,400,0,0,0,0,10,255,第一行##第二行", "第一行\r\n第二行"},
        {37, "a\nb", "华文行楷,37,400,0,0,0,0,10,255,a##b", "a\r\nb"},
        {300, "x", "华文行楷,255,400,0,0,0,0,10,255,x", "x"},
        {0, "x", "华文行楷,1,400,0,0,0,0,10,255,x", "x"},
    };
    for (const auto& c : cases) {
        style.height = c.height;
        const std::string stored = storeSceneTextLine(style, c.text);
        EXPECT_EQ(stored, c.stored);
        // What the player reads from it.
        const CaptionLine caption = captionOfStoredLine(stored);
        EXPECT_EQ(caption.text, c.readBack);
        EXPECT_EQ(caption.height, std::clamp(c.height, 1, 255));
        EXPECT_EQ(caption.colour, 255);
    }
    // The editor shows a stored line as typed.
    const SceneTextLine line = parseSceneTextLine("宋体,20,700,1,0,1,3,30,65280,a*b##c");
    EXPECT_EQ(line.text, "a,b\nc");
    EXPECT_EQ(line.style.face, "宋体");
    EXPECT_EQ(line.style.weight, 700);
    EXPECT_TRUE(line.style.italic);
    EXPECT_TRUE(line.style.strikeOut);
    EXPECT_EQ(line.style.effect, 3);
    EXPECT_EQ(line.style.lineSpacing, 30);
    EXPECT_EQ(line.style.colour, 65280);
}

TEST(SceneTextEditor, AddDeleteMoveAndSaveOnAMissingFile) {
    test::TempDir temp;
    const fs::path file = temp / "caption.ini";
    SceneTextDocument doc;  // opens with one new line
    ASSERT_TRUE(doc.save(file));
    EXPECT_EQ(contents(file, 1), "华文行楷,37,400,0,0,0,0,10,255,新增文字内容,,,,,,,");

    SceneTextStyle style;
    for (int i = 2; i <= 20; ++i) EXPECT_EQ(doc.add(style), "");
    EXPECT_EQ(doc.add(style), kMsgTextTooMany);
    EXPECT_EQ(doc.count(), 20);

    doc.clear();
    doc.add(style);
    doc.add(style);
    doc.add(style);
    doc.set(0, style, "一");
    doc.set(1, style, "二");
    doc.set(2, style, "三");
    EXPECT_FALSE(doc.move(0, -1));
    EXPECT_FALSE(doc.move(2, +1));
    EXPECT_TRUE(doc.move(2, -1));  // 一 三 二
    EXPECT_TRUE(doc.remove(0));    // 三 二
    ASSERT_TRUE(doc.save(file));
    EXPECT_EQ(contents(file, 1), "华文行楷,37,400,0,0,0,0,10,255,三");
    EXPECT_EQ(contents(file, 2), "华文行楷,37,400,0,0,0,0,10,255,二");
    EXPECT_EQ(contents(file, 3), "<none>");
}

TEST(SceneTextEditor, LoadSkipsEmptyLinesAndSaveRemovesStaleKeys) {
    test::TempDir temp;
    const fs::path file = temp / "caption.ini";
    // Stored in the INI files' code page, as the program writes them.
    test::writeText(file, utf8ToGb("[OTHER]\r\nKEEP=1\r\n[CONTENTS]\r\nCONTENTS_1=宋体,20,400,0,0,0,0,10,255,甲\r\nCONTENTS_2=\r\n"
                          "CONTENTS_3=宋体,20,400,0,0,0,0,10,255,乙\r\nCONTENTS_21=宋体,20,400,0,0,0,0,10,255,旧\r\n"));
    SceneTextDocument doc;
    ASSERT_TRUE(doc.load(file));
    ASSERT_EQ(doc.count(), 2);
    EXPECT_EQ(doc.lines()[1].text, "乙");
    ASSERT_TRUE(doc.save(file));
    EXPECT_EQ(contents(file, 2), "宋体,20,400,0,0,0,0,10,255,乙");
    for (int n : {3, 21}) EXPECT_EQ(contents(file, n), "<none>");
    EXPECT_EQ(ConfigStore(file).readString("OTHER", "KEEP", ""), "1");

    // A save that cannot write says so.
    std::string error;
    EXPECT_FALSE(doc.save(temp / "missing" / "caption.ini", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(withIniExtension("/a/b"), fs::path("/a/b.ini"));
    EXPECT_EQ(withIniExtension("/a/b.INI"), fs::path("/a/b.INI"));
}

}  // namespace
}  // namespace kalimo
