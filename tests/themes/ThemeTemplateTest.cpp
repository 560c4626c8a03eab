// Reading theme templates: every hostile field is refused before anything is written.
#include "ThemeFixture.h"

#include "themes/ThemeInstaller.h"
#include "themes/ThemeMaker.h"
#include "themes/ThemeNames.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kalimo::test {
namespace {

namespace fs = std::filesystem;
using namespace themes;

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
}

TEST(ThemeTemplate, ReadsItemsAndUnscrambledSettings) {
    auto read = readThemeTemplate(themeBytes());
    ASSERT_TRUE(read.theme) << read.reason;
    const ThemeTemplate& t = *read.theme;
    EXPECT_EQ(t.themeClass, 51);
    EXPECT_EQ(t.settings.title, "春天");
    EXPECT_EQ(t.settings.keyColor, (std::array<int, 3>{255, 0, 255}));
    EXPECT_EQ(t.settings.width, 8);
    EXPECT_EQ(t.settings.height, 4);
    EXPECT_EQ(t.settings.cuts[0].width, 8);
    EXPECT_EQ(t.all(ThemeItemKind::Icon).size(), 2u);
    EXPECT_EQ(t.all(ThemeItemKind::Icon)[1]->name, "sub\\b.ico");
    EXPECT_NE(t.settings.iniText.find("TITLE="), std::string::npos);
}

struct HostileCase {
    const char* what;
    std::function<Bytes()> make;
};

Bytes withSettings(const std::string& replaceFrom, const std::string& replaceTo) {
    ThemeRecipe recipe;
    recipe.settings.replace(recipe.settings.find(replaceFrom), replaceFrom.size(), replaceTo);
    return themeBytes(recipe);
}
Bytes withName(const std::string& name, ThemeItemKind kind = ThemeItemKind::Icon) {
    ThemeRecipe recipe;
    recipe.extraNames.push_back({name, std::uint8_t(kind)});
    return themeBytes(recipe);
}

TEST(ThemeTemplate, HostileTemplatesAreRefusedAndNothingIsWritten) {
    const std::vector<HostileCase> cases = {
        {"shorter than the header", [] { Bytes b = themeBytes(); b.resize(11000); return b; }},
        {"more than 100 items", [] { Bytes b = themeBytes(); b[0] = 101; return b; }},
        {"negative offset", [] { Bytes b = themeBytes(); put32(b, kThemeItemOffsetTable + 4, 0xFFFFFFF0u); return b; }},
        {"data past the end", [] { Bytes b = themeBytes(); put32(b, kThemeItemLengthTable + 4, 0x7FFFFFFFu); return b; }},
        {"offset + length overflow", [] { Bytes b = themeBytes(); put32(b, kThemeItemOffsetTable, 0x7FFFFFFFu); put32(b, kThemeItemLengthTable, 0x7FFFFFFFu); return b; }},
        {"name not terminated", [] { Bytes b = themeBytes(); std::fill_n(b.begin() + kThemeNameOffset + 6 * 100, 100, 'a'); return b; }},
        {"name climbs out", [] { return withName("..\\evil.ico"); }},
        {"name with a slash", [] { return withName("a/../../evil.ico", ThemeItemKind::Cursor); }},
        {"two folders deep", [] { return withName("a\\b\\c.ico"); }},
        {"absolute name", [] { return withName("\\etc.ico", ThemeItemKind::Language); }},
        {"name with a control character", [] { return withName("a\x01.ico"); }},
        {"a file and a folder of one name", [] { return withName("a.ico\\x.ico"); }},
        {"a file named like a folder", [] { return withName("sub"); }},
        {"a folder named like a photo icon", [] { return withName("3.ico\\x.ico"); }},
        {"empty TITLE", [] { return withSettings("TITLE=春天", "TITLE= "); }},
        {"no TITLE", [] { return withSettings("TITLE=春天", ""); }},
        {"KEY_COLOR of two numbers", [] { return withSettings("KEY_COLOR=255,0,255", "KEY_COLOR=255,0"); }},
        {"KEY_COLOR above 255", [] { return withSettings("KEY_COLOR=255,0,255", "KEY_COLOR=256,0,0"); }},
        {"W of 0", [] { return withSettings("W=8", "W=0"); }},
        {"H too big", [] { return withSettings("H=4", "H=100000"); }},
        {"W not a number", [] { return withSettings("W=8", "W=8x"); }},
        {"CUT past the style file", [] { return withSettings("CUT_MID=0,0,0,0,0", "CUT_MID=91,0,0,2,1"); }},
        {"CUT below the picture", [] { return withSettings("CUT_MID=0,0,0,0,0", "CUT_MID=0,0,3,1,2"); }},
        {"CUT right of the picture", [] { return withSettings("CUT_MID=0,0,0,0,0", "CUT_MID=0,4,0,8,1"); }},
        {"CUT negative", [] { return withSettings("CUT_MID=0,0,0,0,0", "CUT_MID=-1,0,0,1,1"); }},
        {"CUT missing", [] { return withSettings("CUT_RIGHT=0,0,0,0,0\r\n", ""); }},
        {"mask smaller than W x H", [] { return withSettings("W=8", "W=9"); }},
        {"no settings item", [] { Bytes b = themeBytes(); b[kThemeKindOffset] = 0x01; return b; }},
        {"no style item", [] { Bytes b = themeBytes(); b[kThemeKindOffset + 1] = 0x01; return b; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(readThemeTemplate(c.make()).theme);

        TempDir dir;
        writeBytes(dir / "bad.Theme_", c.make());
        ThemePaths paths{dir / "Windows", dir / "work", true, {}};
        ThemeMaker maker(dir.path(), paths);
        const auto choice = maker.chooseTemplate(dir / "bad.Theme_");
        EXPECT_FALSE(choice.ok);
        EXPECT_EQ(choice.message, "主题文件格式错误!");
        EXPECT_FALSE(fs::exists(maker.settingsFile()));
        InstallRequest request;
        request.templateFile = dir / "bad.Theme_";
        request.name = "我的";
        EXPECT_EQ(installTheme(request, paths).message, "主题文件格式错误!");
        std::vector<std::string> left;
        for (const auto& e : fs::recursive_directory_iterator(dir.path())) left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"bad.Theme_"});
    }
    // Names only clash within the folder they are written to.
    EXPECT_TRUE(readThemeTemplate(withName("a.ico\\x.cur", ThemeItemKind::Cursor)).theme);
}

TEST(ThemeTemplate, ClassCheckTable) {
    struct Row {
        int themeClass;
        std::optional<int> version;
        std::optional<std::string> refusal;
    };
    const std::string xp = "该主题为XP类主题，不能在当前操作系统下安装！";
    const std::string win7 = "该主题为Win7类主题，不能在当前操作系统下安装！";
    const Row rows[] = {
        {51, 51, std::nullopt}, {51, 60, xp},           {51, 61, xp},           {61, 60, std::nullopt},
        {61, 61, std::nullopt}, {61, 51, win7},         {61, 62, win7},         {52, 51, "主题文件格式错误!"},
        {51, std::nullopt, std::nullopt}, {61, std::nullopt, std::nullopt}, {0, std::nullopt, "主题文件格式错误!"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.themeClass) + " on " + (row.version ? std::to_string(*row.version) : "Linux"));
        EXPECT_EQ(classRefusal(row.themeClass, row.version), row.refusal);
    }
}

TEST(ThemeTemplate, NamesArePaddedToTwentyStoredCharacters) {
    EXPECT_EQ(fullThemeName("abc"), "abc                 Kalimo");
    // Chinese characters take two bytes each in the stored text.
    EXPECT_EQ(fullThemeName("春天"), "春天                Kalimo");
    EXPECT_EQ(fullThemeName("abcdefghijklmnopqrstuvwxy"), "abcdefghijklmnopqrstuvwxyKalimo");
    EXPECT_EQ(displayThemeName("春 天               Kalimo"), "春天");
    for (const char* bad : {"", "   ", "a/b", "a\\b", "a\tb", "x\n"}) EXPECT_FALSE(validThemeName(bad)) << bad;
    EXPECT_TRUE(validThemeName("我的 主题"));
}

TEST(ThemeTemplate, MakerKeepsTheSettingsFileOnlyWhileOpen) {
    TempDir dir;
    writeBytes(dir / "a.Theme_", themeBytes());
    fs::path settings;
    {
        ThemeMaker maker(dir.path(), {dir / "Windows", dir / "work", true, {}});
        const auto choice = maker.chooseTemplate(dir / "a.Theme_");
        ASSERT_TRUE(choice.ok) << choice.message;
        EXPECT_EQ(choice.name, "春天");
        EXPECT_TRUE(maker.startPageControls());
        settings = maker.settingsFile();
        EXPECT_NE(readText(settings).find(utf8ToGb("TITLE=春天")), std::string::npos);
        // A bad choice afterwards keeps the good one.
        writeBytes(dir / "b.Theme_", Bytes(20000, 0xFF));
        EXPECT_FALSE(maker.chooseTemplate(dir / "b.Theme_").ok);
        EXPECT_TRUE(maker.iconsEnabled());
    }
    EXPECT_FALSE(fs::exists(settings));
}

TEST(ThemeTemplate, PackedFolderReadsBack) {
    TempDir dir;
    const fs::path src = dir / "src";
    fs::create_directories(src / "ico" / "sub");
    fs::create_directories(src / "cur");
    for (const auto& item : themeItems({})) {
        using K = ThemeItemKind;
        fs::path file;
        switch (K(item.kind)) {
        case K::Settings: file = src / "theme.ini"; break;
        case K::VisualStyle: file = src / "style.msstyles"; break;
        case K::Description: file = src / "description.theme"; break;
        case K::Wallpaper: file = src / "wallpaper.jpg"; break;
        case K::Mask: file = src / "mask.jpg"; break;
        case K::Frame: file = src / "frame.jpg"; break;
        case K::Icon: file = src / "ico" / (item.name == "a.ico" ? "a.ico" : "sub/b.ico"); break;
        case K::Cursor: file = src / "cur" / item.name; break;
        default: continue;
        }
        writeBytes(file, item.data);
    }
    const auto packed = packThemeTemplate(src, dir / "out.Theme_", 51);
    ASSERT_TRUE(packed.ok) << packed.error;
    auto read = readThemeTemplateFile(dir / "out.Theme_");
    ASSERT_TRUE(read.theme) << read.reason;
    EXPECT_EQ(read.theme->settings.title, "春天");
    ASSERT_EQ(read.theme->all(ThemeItemKind::Icon).size(), 2u);
    EXPECT_EQ(read.theme->all(ThemeItemKind::Icon)[1]->name, "sub\\b.ico");

    fs::remove(src / "mask.jpg");
    EXPECT_FALSE(packThemeTemplate(src, dir / "x.Theme_", 51).ok);
    EXPECT_TRUE(packThemeTemplate(src, dir / "x.Theme_", 61).ok);  // Win7 themes have no start page
}

}  // namespace
}  // namespace kalimo::test
