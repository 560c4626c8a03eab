// Installing a theme: the tree it writes, the description edits, the start page painted into the
// style file, and an installed theme that survives a failed install of the same name.
#include "ThemeFixture.h"
#include "../tools/PhotoFixtures.h"

#include "themes/PhotoIcon.h"
#include "themes/StartPage.h"
#include "themes/ThemeInstaller.h"
#include "themes/ThemeLibrary.h"
#include "themes/ThemeNames.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <optional>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kalimo::test {
namespace {

namespace fs = std::filesystem;
using namespace themes;

struct Install {
    TempDir dir;
    ThemePaths paths{dir / "Windows", dir / "work", true, {}};
    fs::path templateFile = dir / "spring.Theme_";
    explicit Install(const ThemeRecipe& recipe = {}) { writeBytes(templateFile, themeBytes(recipe)); }
    InstallRequest request(const std::string& name = "我的春天") const {
        InstallRequest r;
        r.templateFile = templateFile;
        r.name = name;
        return r;
    }
};

TEST(ThemeInstall, WritesTheThemeTreeAndEditedDescription) {
    Install fx;
    writeBytes(fx.dir / "start.jpg", solidJpeg(64, 32, 200, 100, 50));
    InstallRequest request = fx.request();
    request.startPicture = fx.dir / "start.jpg";
    const InstallResult result = installTheme(request, fx.paths);
    ASSERT_TRUE(result.ok) << result.message;
    const std::string N = fullThemeName("我的春天");
    const fs::path T = fx.paths.themesDir();
    EXPECT_EQ(result.themeFile, T / (N + ".theme"));
    EXPECT_EQ(readText(T / N / "ico" / "a.ico"), "icon-a");
    EXPECT_EQ(readText(T / N / "ico" / "sub" / "b.ico"), "icon-b");
    EXPECT_EQ(readText(T / N / "cur" / "arrow.cur"), "cursor");
    EXPECT_FALSE(fs::exists(T / N / "en-US"));  // XP class
    EXPECT_TRUE(fs::exists(T / N / "WallPapers" / "wallPaper.jpg"));

    const std::string description = gbToUtf8(readText(T / (N + ".theme")));
    EXPECT_EQ(description.find("站长主题"), std::string::npos);
    EXPECT_NE(description.find("DisplayName=" + N + "\r\n"), std::string::npos);
    EXPECT_NE(description.find("\\Themes\\" + N + "\\" + N + ".msstyles"), std::string::npos);

    // The start page went into the style file as 3-byte pixels (blue, green, red); the mask is
    // black, so the picture shows unblended.
    const auto style = readBytes(T / N / (N + ".msstyles"));
    ASSERT_EQ(style.size(), 96u);
    for (std::size_t i = 0; i < style.size(); i += 3) {
        EXPECT_NEAR(style[i], 50, 3) << i;
        EXPECT_NEAR(style[i + 1], 100, 3) << i;
        EXPECT_NEAR(style[i + 2], 200, 3) << i;
    }
    const auto listed = listInstalledThemes(T);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].displayName, "我的春天");
}

TEST(ThemeInstall, DefaultPicturesKeepTheTemplatesOwn) {
    Install fx;
    ASSERT_TRUE(installTheme(fx.request(), fx.paths).ok);
    const std::string N = fullThemeName("我的春天");
    const auto style = readBytes(fx.paths.themesDir() / N / (N + ".msstyles"));
    EXPECT_EQ(style, std::vector<unsigned char>(96, 0xEE));
    const auto wallpaper = readBytes(fx.paths.themesDir() / N / "WallPapers" / "wallPaper.jpg");
    EXPECT_EQ(Bytes(wallpaper.begin(), wallpaper.end()), solidJpeg(16, 16, 10, 20, 30));
}

TEST(ThemeInstall, ChecksComeBeforeAnyWriteAndKeepTheInstalledTheme) {
    Install fx;
    writeBytes(fx.dir / "mine.jpg", solidJpeg(20, 20, 1, 2, 3));
    InstallRequest first = fx.request();
    first.wallpaper = fx.dir / "mine.jpg";
    ASSERT_TRUE(installTheme(first, fx.paths).ok);
    const std::string N = fullThemeName("我的春天");
    const fs::path wallpaper = fx.paths.themesDir() / N / "WallPapers" / "wallPaper.jpg";
    const auto before = readBytes(wallpaper);

    writeText(fx.dir / "broken.jpg", "not a picture");
    ASSERT_EQ(::mkfifo((fx.dir / "fifo.jpg").c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::function<void(InstallRequest&)> change;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"missing template", [&](InstallRequest& r) { r.templateFile = fx.dir / "none.Theme_"; }, "请选择正确的主题模板文件!"},
        {"template is a folder", [&](InstallRequest& r) { r.templateFile = fx.dir.path(); }, "请选择正确的主题模板文件!"},
        {"missing wallpaper", [&](InstallRequest& r) { r.wallpaper = fx.dir / "none.jpg"; }, "请选择正确的背景图片!"},
        {"wallpaper is a FIFO", [&](InstallRequest& r) { r.wallpaper = fx.dir / "fifo.jpg"; }, "请选择正确的背景图片!"},
        {"missing start picture", [&](InstallRequest& r) { r.startPicture = fx.dir / "none.jpg"; }, "请选择正确的开始页图片!"},
        {"start picture is a FIFO", [&](InstallRequest& r) { r.startPicture = fx.dir / "fifo.jpg"; }, "请选择正确的开始页图片!"},
        {"undecodable start picture", [&](InstallRequest& r) { r.startPicture = fx.dir / "broken.jpg"; }, "请选择正确的开始页图片!"},
        {"empty name", [&](InstallRequest& r) { r.name = ""; }, "请输入正确的主题名称!"},
        {"name with a slash", [&](InstallRequest& r) { r.name = "../x"; }, "请输入正确的主题名称!"},
        {"name with a backslash", [&](InstallRequest& r) { r.name = "a\\b"; }, "请输入正确的主题名称!"},
        {"name with a line break", [&](InstallRequest& r) { r.name = "a\nb"; }, "请输入正确的主题名称!"},
        {"icon photo unreadable", [&](InstallRequest& r) { r.icons[0] = IconChoice{fx.dir / "broken.jpg", 0, 0, 200}; }, "打开图片 broken.jpg 错误!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InstallRequest request = fx.request();
        c.change(request);
        const InstallResult result = installTheme(request, fx.paths);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(readBytes(wallpaper), before);
        // Nothing half-built is left beside the themes.
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(fx.paths.themesDir())) ++entries;
        EXPECT_EQ(entries, 2u);
    }
}

TEST(ThemeInstall, ReinstallReplacesTheWholeFolder) {
    Install fx;
    ASSERT_TRUE(installTheme(fx.request(), fx.paths).ok);
    const std::string N = fullThemeName("我的春天");
    writeText(fx.paths.themesDir() / N / "ico" / "stale.ico", "old");
    ASSERT_TRUE(installTheme(fx.request(), fx.paths).ok);
    EXPECT_FALSE(fs::exists(fx.paths.themesDir() / N / "ico" / "stale.ico"));
    EXPECT_EQ(listInstalledThemes(fx.paths.themesDir()).size(), 1u);
}

// What the theme folder holds, file by file, for comparing before and after.
std::map<std::string, std::string> folderContents(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root))
        files[e.path().lexically_relative(root).string()] = e.is_regular_file() ? readText(e.path()) : "<dir>";
    return files;
}

// Caps the size of files this process may write, so that a write fails as on a full disk.
struct FileSizeLimit {
    rlimit saved{};
    void (*savedHandler)(int) = nullptr;
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit low = saved;
        low.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &low);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, savedHandler);
    }
};

TEST(ThemeInstall, FailuresLeaveTheInstalledThemeOfThatNameAsItWas) {
    Install fx;
    ASSERT_TRUE(installTheme(fx.request(), fx.paths).ok);
    const auto before = folderContents(fx.paths.themesDir());

    ThemeRecipe big;
    big.description += "; " + std::string((1u << 20) + 1, 'x') + "\r\n";
    ThemeRecipe grows;  // under 1 MiB as stored, over it once every TITLE has become the theme's name
    for (int i = 0; i < 120000; ++i) grows.description += "春天";
    struct Case {
        const char* what;
        ThemeRecipe recipe;
        rlim_t fileLimit;     // 0: none
        std::string message;  // the start of it
    };
    const std::vector<Case> cases = {
        {"description over 1 MiB", big, 0, "打开主题文件失败!"},
        {"description over 1 MiB once edited", grows, 0, "打开主题文件失败!"},
        {"a write fails as on a full disk", ThemeRecipe{}, 64, "写入主题失败：" + (fx.paths.themesDir() / fullThemeName("我的春天")).string() + "/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(fx.dir / "other.Theme_", themeBytes(c.recipe));
        InstallRequest request = fx.request();
        request.templateFile = fx.dir / "other.Theme_";
        InstallResult result;
        {
            std::optional<FileSizeLimit> limit;
            if (c.fileLimit) limit.emplace(c.fileLimit);
            result = installTheme(request, fx.paths);
        }
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message.rfind(c.message, 0), 0u) << result.message;
        EXPECT_EQ(result.message.find("找不到系统主题路径"), std::string::npos);
        // The old theme and its description are whole, and nothing half-made is left beside them.
        EXPECT_EQ(folderContents(fx.paths.themesDir()), before);
    }
}

// A fixture file in folders made as needed.
void writeNested(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    writeText(file, text);
}

TEST(ThemeInstall, ClearsWhatKilledInstallsLeft) {
    Install fx;
    const fs::path T = fx.paths.themesDir();
    fs::create_directories(T);
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = std::to_string(child);
    const std::string N = fullThemeName("我的春天");
    const std::string other = fullThemeName("夏天");
    writeNested(T / ("." + N + ".new-" + dead + "-0") / "ico" / "a.ico", "half-built");
    writeNested(T / ("." + N + ".theme-" + dead + "-2"), "half-written");
    writeNested(T / ("." + N + ".theme-" + dead + "-3.tmp-" + dead + "-00ff00ff00ff00ff"), "torn");
    // Killed between parking the installed theme and moving its replacement in: it comes back.
    writeNested(T / ("." + other + ".old-" + dead + "-1") / "kept.txt", "the installed theme");
    // Entries of a live install, and others that are not ours, stay.
    writeNested(T / ("." + N + ".new-1-0") / "busy.txt", "in use");
    writeNested(T / ".hidden.new-x-0", "not ours");

    ASSERT_TRUE(installTheme(fx.request(), fx.paths).ok);
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(T)) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{N, N + ".theme", other, "." + N + ".new-1-0", ".hidden.new-x-0"}));
    EXPECT_EQ(readText(T / other / "kept.txt"), "the installed theme");
}

TEST(ThemeInstall, Win7ClassWritesLanguageFilesAndFallsBackToTheWorkFolder) {
    ThemeRecipe recipe;
    recipe.themeClass = kWin7Class;
    Install fx(recipe);
    writeText(fx.dir / "start.jpg", "ignored: Win7 themes have no start page");
    InstallRequest request = fx.request();
    request.startPicture = fx.dir / "start.jpg";
    auto result = installTheme(request, fx.paths);
    ASSERT_TRUE(result.ok) << result.message;
    const std::string N = fullThemeName("我的春天");
    EXPECT_EQ(readText(fx.paths.themesDir() / N / "en-US" / "style.mui"), "mui");

    // A theme folder nobody can create in, not even root: the work folder takes the output.
    fs::create_directories(fx.paths.workDir);
    writeText(fx.paths.workDir / "leftover.txt", "x");
    ThemePaths closed{fx.dir / "ClosedWindows", fx.paths.workDir, false, {}};
    fs::create_directories(closed.windowsDir / "Resources");
    fs::create_directory_symlink("/proc/self", closed.themesDir());
    result = installTheme(fx.request("别的"), closed);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_TRUE(result.inWorkFolder);
    EXPECT_FALSE(fs::exists(fx.paths.workDir / "leftover.txt"));
    EXPECT_TRUE(fs::exists(fx.paths.workDir / (fullThemeName("别的") + ".theme")));
    EXPECT_EQ(result.message.rfind("主题制作成功！", 0), 0u);
}

TEST(ThemeInstall, Win7WordingOnceTheTemplateIsKnown) {
    ThemeRecipe recipe;
    recipe.themeClass = kWin7Class;
    Install fx(recipe);
    auto read = readThemeTemplateFile(fx.templateFile);
    ASSERT_TRUE(read.theme);
    InstallRequest request = fx.request("");
    EXPECT_EQ(installTheme(request, fx.paths, &*read.theme).message, "请输入正确的主题名称！");
}

TEST(StartPage, CoverSizeAndOffset) {
    struct Row {
        int w, h, W, H, sw, sh;
    };
    const Row rows[] = {
        {4000, 3000, 400, 300, 400, 300},  // same proportions
        {4000, 2000, 400, 300, 600, 300},  // wider: by height
        {1000, 2000, 400, 300, 400, 800},  // taller: by width
        {100, 50, 400, 300, 600, 300},     // smaller pictures grow
    };
    for (const auto& r : rows) {
        const CoverSize size = coverSize(r.w, r.h, r.W, r.H);
        EXPECT_EQ(size.width, r.sw) << r.w << "x" << r.h;
        EXPECT_EQ(size.height, r.sh) << r.w << "x" << r.h;
    }
    EXPECT_EQ(startOffset(600, 50), 0);
    EXPECT_EQ(startOffset(600, 0), 600);
    EXPECT_EQ(startOffset(600, 100), -600);
    EXPECT_EQ(startOffset(601, 49), 12);  // truncated toward zero
}

TEST(StartPage, KeyColourBlendAndPictureOutsideTheOffset) {
    ThemeSettings s;
    s.width = 4;
    s.height = 1;
    s.keyColor = {0, 0, 255};  // blue, green, red: pure red
    auto picture = [](std::initializer_list<std::uint8_t> rgb, int w) {
        RgbPicture p;
        p.width = w;
        p.height = 1;
        p.rgb = rgb;
        return p;
    };
    // Mask columns: red (the key, give or take 3), white (frame only), black (photo only), grey.
    const RgbPicture mask = picture({253, 2, 1, 255, 255, 255, 0, 0, 0, 102, 102, 102}, 4);
    const RgbPicture frame = picture({10, 10, 10, 20, 20, 20, 30, 30, 30, 200, 200, 200}, 4);
    const RgbPicture photo = picture({1, 2, 3, 4, 5, 6, 7, 8, 9, 100, 100, 100}, 4);
    Bytes out = composeStartPage(mask, frame, photo, s, 50);
    const Bytes expected = {0, 0, 255, 255, 20, 20, 20, 255, 9, 8, 7, 255, 140, 140, 140, 255};
    EXPECT_EQ(out, expected);
    // Slider 0 shifts the picture a whole width away: only the frame's share remains.
    out = composeStartPage(mask, frame, photo, s, 0);
    EXPECT_EQ(out[8], 0);
    EXPECT_EQ(out[12], 80);
}

// A camera held sideways stores the picture sideways and says so in EXIF: the start picture and
// the icon photos are used the way the user sees them, every one of the eight tags.
TEST(StartPage, UserPicturesComeOutUpright) {
    TempDir dir;
    const RgbImage upright = quadrants(60, 80);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const fs::path file = dir / ("p" + std::to_string(orientation) + ".jpg");
        writeBytes(file, withOrientation(toJpeg(storedForm(upright, orientation), 98), orientation));
        RgbPicture p;
        ASSERT_TRUE(decodePictureFile(file, p)) << orientation;
        ASSERT_EQ(p.width, 60) << orientation;
        ASSERT_EQ(p.height, 80) << orientation;
        for (auto [x, y] : {std::pair{10, 10}, {50, 10}, {50, 70}, {10, 70}}) {
            const std::uint8_t* got = &p.rgb[(std::size_t(y) * 60 + std::size_t(x)) * 3];
            const std::uint8_t* want = upright.row(y) + x * 3;
            EXPECT_LT(std::abs(got[0] - want[0]) + std::abs(got[1] - want[1]) + std::abs(got[2] - want[2]), 40)
                << "orientation " << orientation << " at " << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace kalimo::test
