// The content site: the setting, the page actions and download attributes a page may ask for, the
// offline pages written from a data folder, and a site made by "site make" taken apart again.
#include "core/ConfigStore.h"
#include "core/Settings.h"
#include "launcher/ContentSite.h"
#include "launcher/PageHtml.h"
#include "launcher/SiteMaker.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QUrl>

#include <cstring>
#include <map>
#include <regex>
#include <set>

namespace kalimo {
namespace {
namespace fs = std::filesystem;
using namespace launcher;

std::string htmlUnescape(std::string s) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
    for (const auto& [from, to] : entities)
        for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += std::strlen(to))
            s.replace(at, std::strlen(from), to);
    return s;
}

// Every value of attribute `name` in `html`, unescaped.
std::vector<std::string> attributeValues(const std::string& html, const std::string& name) {
    std::vector<std::string> out;
    const std::regex re(" " + name + "=\"([^\"]*)\"");
    for (std::sregex_iterator it(html.begin(), html.end(), re), end; it != end; ++it) out.push_back(htmlUnescape((*it)[1]));
    return out;
}

TEST(ContentSite, SettingEnvironmentOverKeyOverNone) {
    test::TempDir dir;
    ConfigStore config(dir / "cfty.xl");
    EXPECT_EQ(resolveContentSite(config, nullptr), "");
    EXPECT_EQ(webBaseFor(""), "");
    ASSERT_TRUE(config.writeString(kConfigSection, kWebSiteKey, "http://key.test/"));
    EXPECT_EQ(resolveContentSite(config, nullptr), "http://key.test");
    EXPECT_EQ(resolveContentSite(config, ""), "http://key.test");
    EXPECT_EQ(resolveContentSite(config, "http://127.0.0.1:8000"), "http://127.0.0.1:8000");
    EXPECT_EQ(pageUrl(resolveContentSite(config, nullptr), "Theme.htm"), "http://key.test/SubPage/Theme.htm");
    EXPECT_EQ(pageUrl("", "Theme.htm"), "");

    const std::pair<const char*, const char*> cases[] = {
        {"  https://Site.test/kalimo/  ", "https://Site.test/kalimo"},
        {"site.test:8080", "http://site.test:8080"},
        {"javascript:alert(1)", ""},
        {"file:///etc", ""},
        {"ftp://site.test", ""},
        {"http://a b.test", ""},
        {"http://site.test/\"><script>", ""},
        {"http://", ""},
        {"http://site.test/?q=1", ""},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(normaliseContentSite(value), expected) << value;
}

TEST(ContentSite, AddressesWithAndWithoutSite) {
    AppContext ctx;
    setPaths(ctx, "/home/u/kalimo data");
    EXPECT_EQ(pageAddressFor(ctx, "Theme.htm"), "file:///home/u/kalimo%20data/Pages/Theme.htm");
    EXPECT_EQ(homeAddressFor(ctx), "file:///home/u/kalimo%20data/Pages/KalimoChannel.htm");
    ctx.webBase = webBaseFor("http://127.0.0.1:9");
    EXPECT_EQ(pageAddressFor(ctx, "Theme.htm"), "http://127.0.0.1:9/SubPage/Theme.htm");
    EXPECT_EQ(homeAddressFor(ctx), "http://127.0.0.1:9/");
}

// A data folder with one of everything, a wallpaper link that leads out, and a file outside.
struct DataFixture {
    test::TempDir dir;
    fs::path data = dir / "Data";
    fs::path system = dir / "backgrounds";
    PageActionScope scope;
    DataFixture() {
        for (const char* sub : {"屏保相册", "相册模板", "主题", "墙纸", "动画"}) fs::create_directories(data / sub);
        fs::create_directories(system / "gnome");
        test::writeText(data / "屏保相册" / "春游 & <家>.sc_", "album");
        test::writeText(data / "相册模板" / "婚礼.ef_", "template");
        test::writeText(data / "主题" / "海边.Theme_", "theme");
        test::writeBytes(data / "墙纸" / "sea \"blue\".jpg", test::greyJpeg(32, 20));
        test::writeBytes(system / "gnome" / "hills.png", test::greyJpeg(32, 20));
        test::writeText(dir / "secret.jpg", "outside");
        fs::create_symlink(dir / "secret.jpg", data / "墙纸" / "leak.jpg");
        scope.albumDir = data / "屏保相册";
        scope.albumTemplateDir = data / "相册模板";
        scope.themeDir = data / "主题";
        scope.flashDir = data / "动画";
        scope.wallpaperDir = data / "墙纸";
        scope.systemWallpaperDirs = {system};
    }
};

TEST(ContentSite, PageActionsAcceptOnlyWhatTheirFoldersHold) {
    DataFixture f;
    const std::string wall = percentEncode((f.data / "墙纸" / "sea \"blue\".jpg").string());
    const std::string sys = percentEncode((f.system / "gnome" / "hills.png").string());
    struct Good {
        std::string url;
        PageActionKind kind;
        fs::path file;
    } good[] = {
        {"kalimo:wallpaper?file=" + wall, PageActionKind::SetWallpaper, f.data / "墙纸" / "sea \"blue\".jpg"},
        {"KALIMO:wallpaper?file=" + sys, PageActionKind::SetWallpaper, f.system / "gnome" / "hills.png"},
        {"kalimo:play?album=" + percentEncode("春游 & <家>"), PageActionKind::PlayAlbum, f.data / "屏保相册" / "春游 & <家>.sc_"},
        {"kalimo:tool?name=albummaker&template=" + percentEncode("婚礼.ef_"), PageActionKind::OpenTool,
         f.data / "相册模板" / "婚礼.ef_"},
        {"kalimo:tool?name=converter", PageActionKind::OpenTool, {}},
        {"kalimo:theme", PageActionKind::OpenThemeMaker, {}},
        {"kalimo:theme?template=" + percentEncode("海边.Theme_"), PageActionKind::OpenThemeMaker, f.data / "主题" / "海边.Theme_"},
        {"kalimo:folder?kind=5", PageActionKind::OpenFolder, f.data / "墙纸"},
    };
    for (const auto& g : good) {
        const auto action = parsePageAction(g.url, f.scope);
        ASSERT_TRUE(action) << g.url;
        EXPECT_EQ(action->kind, g.kind) << g.url;
        if (!g.file.empty()) {
            EXPECT_TRUE(fs::equivalent(action->file, g.file)) << g.url;
        }
    }
    const auto converter = parsePageAction("kalimo:tool?name=converter", f.scope);
    ASSERT_TRUE(converter);
    EXPECT_EQ(converter->tool, AlbumTool::PhotoConverter);

    const std::string refused[] = {
        "kalimo:wallpaper?file=" + percentEncode((f.data / "墙纸" / "leak.jpg").string()),      // link out of the folder
        "kalimo:wallpaper?file=" + percentEncode((f.dir / "secret.jpg").string()),              // outside
        "kalimo:wallpaper?file=" + percentEncode((f.data / "墙纸" / ".." / ".." / "secret.jpg").string()),
        "kalimo:wallpaper?file=" + percentEncode((f.data / "墙纸" / "missing.jpg").string()),
        "kalimo:wallpaper?file=" + percentEncode((f.data / "屏保相册" / "春游 & <家>.sc_").string()),  // not a picture
        "kalimo:wallpaper?file=%2",                                                            // broken escape
        "kalimo:wallpaper?file=" + wall + "&file=" + wall,                                     // twice
        "kalimo:wallpaper?file=" + wall + "&x=1",                                              // unknown key
        "kalimo:play?album=../secret",
        "kalimo:play?album=nothing",
        "kalimo:play",
        "kalimo:tool?name=rm",
        "kalimo:tool?name=converter&template=" + percentEncode("婚礼.ef_"),  // only the album maker takes one
        "kalimo:tool?name=albummaker&template=" + percentEncode("../相册模板/婚礼.ef_"),
        "kalimo:theme?template=" + percentEncode("婚礼.ef_"),
        "kalimo:folder?kind=6",
        "kalimo:folder?kind=1x",
        "kalimo:format?disk=1",
        "http://site.test/kalimo:play?album=x",
    };
    for (const auto& url : refused) EXPECT_FALSE(parsePageAction(url, f.scope)) << url;
}

TEST(ContentSite, DownloadAttributeResolvedAgainstItsPage) {
    const std::string page = "http://127.0.0.1:8000/SubPage/ScreenSave.htm";
    const std::pair<std::string, std::string> good[] = {
        {"1,../files/albums/a.sc_,a.sc_", "1,http://127.0.0.1:8000/files/albums/a.sc_,a.sc_"},
        {" 5, https://cdn.test/w%2C1.jpg , w.jpg", "5,https://cdn.test/w%2C1.jpg,w.jpg"},
        {"2,/t/%E5%A9%9A.ef_,婚礼.ef_", "2,http://127.0.0.1:8000/t/%E5%A9%9A.ef_,婚礼.ef_"},
    };
    for (const auto& [self, expected] : good) EXPECT_EQ(resolveDownloadAttribute(self, page).value_or("refused"), expected) << self;
    const std::string refused[] = {
        "7,../a.sc_,a.sc_", "0,../a.sc_,a.sc_", "x,../a.sc_,a.sc_", "1,../a.sc_", "1,../a.sc_,", "1,../a.sc_,..",
        "1,../a.sc_,../a.sc_", "1,../a.sc_,a,b.sc_", "1,../a.sc_,a\nb", "1,file:///etc/passwd,p",
        "1,javascript:alert(1),a.sc_", "1,ftp://h/a.sc_,a.sc_",
    };
    for (const auto& self : refused) EXPECT_FALSE(resolveDownloadAttribute(self, page)) << self;
    // A page of the offline folder offers nothing relative.
    EXPECT_FALSE(resolveDownloadAttribute("1,a.sc_,a.sc_", "file:///home/u/Pages/ScreenSave.htm"));
}

TEST(OfflinePages, ListTheUsersDataEscapedAndEveryActionIsAccepted) {
    DataFixture f;
    OfflinePageInput in;
    in.dataDir = f.data;
    in.shippedDir = fs::path(KALIMO_SOURCE_DIR) / "dist" / "pages";
    in.systemWallpaperDirs = f.scope.systemWallpaperDirs;
    in.skin = 3;
    const fs::path out = f.dir / "Pages";
    std::string error;
    ASSERT_TRUE(writeOfflinePages(in, out, &error)) << error;
    for (std::string_view page : kContentPages) EXPECT_TRUE(fs::is_regular_file(out / std::string(page))) << page;
    EXPECT_NE(test::readText(out / "skin.css").find("rgb(60, 220, 120)"), std::string::npos);  // the green skin

    const std::string screenSave = test::readText(out / "ScreenSave.htm");
    EXPECT_NE(screenSave.find("春游 &amp; &lt;家&gt;"), std::string::npos);
    EXPECT_EQ(screenSave.find("<家>"), std::string::npos);
    EXPECT_NE(screenSave.find("婚礼"), std::string::npos);
    EXPECT_NE(test::readText(out / "Theme.htm").find("海边"), std::string::npos);
    const std::string wallpaper = test::readText(out / "WallPaper.htm");
    EXPECT_NE(wallpaper.find("hills.png"), std::string::npos);
    EXPECT_NE(wallpaper.find("sea &quot;blue&quot;.jpg"), std::string::npos);
    EXPECT_EQ(wallpaper.find("leak.jpg"), std::string::npos);  // a link is never listed

    // Every "kalimo:" link the pages hold is one the program will carry out.
    int links = 0;
    std::set<PageActionKind> kinds;
    for (std::string_view page : kContentPages) {
        for (const std::string& href : attributeValues(test::readText(out / std::string(page)), "href")) {
            if (href.rfind("kalimo:", 0) != 0) continue;
            ++links;
            const auto action = parsePageAction(href, f.scope);
            ASSERT_TRUE(action) << page << ": " << href;
            kinds.insert(action->kind);
        }
    }
    EXPECT_GT(links, 10);
    EXPECT_EQ(kinds.size(), 5u);

    // Written again over the old ones; a folder that cannot hold them says so.
    ASSERT_TRUE(writeOfflinePages(in, out, &error)) << error;
    test::writeText(f.dir / "file", "x");
    EXPECT_FALSE(writeOfflinePages(in, f.dir / "file" / "Pages", &error));
    EXPECT_FALSE(error.empty());
}

TEST(SiteMake, EveryOfferPointsAtItsFileAndHostileNamesStayInside) {
    test::TempDir dir;
    const fs::path content = dir / "content";
    const std::map<std::string, std::string> kindFolder{
        {"1", "屏保相册"}, {"2", "相册模板"}, {"3", "动画"}, {"4", "主题"}, {"5", "墙纸"}};
    for (const auto& [kind, folder] : kindFolder) fs::create_directories(content / folder);
    const std::vector<std::pair<fs::path, std::string>> sources{
        {content / "屏保相册" / "a\"b<c&d.sc_", "album one"},
        {content / "屏保相册" / "new\nline.sc_", "album two"},
        {content / "相册模板" / "comma,name.ef_", "template"},
        {content / "动画" / "fun.swf", "flash"},
        {content / "主题" / "..hidden.Theme_", "theme"},
    };
    for (const auto& [file, text] : sources) test::writeText(file, text);
    test::writeBytes(content / "墙纸" / "sea.jpg", test::greyJpeg(64, 40));
    test::writeText(dir / "outside.sc_", "must not be offered");
    fs::create_symlink(dir / "outside.sc_", content / "屏保相册" / "link.sc_");
    fs::create_directories(dir / "elsewhere");
    test::writeText(dir / "elsewhere" / "x.jpg", "must not be offered");
    fs::create_directory_symlink(dir / "elsewhere", content / "墙纸" / "sub");

    const fs::path site = dir / "site";
    SiteMakeOptions options;
    options.shippedDir = fs::path(KALIMO_SOURCE_DIR) / "dist" / "pages";
    SiteMakeReport report = makeContentSite(content, site, options);
    ASSERT_TRUE(report.ok) << report.error;
    EXPECT_EQ(report.offered, 6);

    const std::string root = "http://127.0.0.1:8000/";
    std::map<std::string, std::string> offered;  // file of the site -> kind
    for (std::string_view page : kContentPages) {
        const std::string html = test::readText(site / "SubPage" / std::string(page));
        EXPECT_EQ(html.find("<c&"), std::string::npos) << page;
        for (const std::string& self : attributeValues(html, "self")) {
            const auto resolved = resolveDownloadAttribute(self, root + "SubPage/" + std::string(page));
            ASSERT_TRUE(resolved) << page << ": " << self;
            const std::string kind = resolved->substr(0, 1);
            const std::string url = resolved->substr(2, resolved->rfind(',') - 2);
            ASSERT_EQ(url.rfind(root, 0), 0u) << url;
            const std::string path = QUrl::fromPercentEncoding(QByteArray::fromStdString(url.substr(root.size()))).toStdString();
            const fs::path file = (site / path).lexically_normal();
            ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << url;
            EXPECT_EQ(file.lexically_relative(site).begin()->string(), "files") << url;
            offered[file.lexically_relative(site).string()] = kind;
        }
    }
    // Each source file is offered once (MainList repeats the newest albums), under its kind, with its bytes.
    EXPECT_EQ(offered.size(), 6u);
    std::set<std::string> contents;
    for (const auto& [file, kind] : offered) {
        const std::string folder = fs::path(file).begin()->string() + "/" + (++fs::path(file).begin())->string();
        const std::map<std::string, std::string> folders{{"1", "files/albums"}, {"2", "files/templates"},
                                                         {"3", "files/flash"}, {"4", "files/themes"},
                                                         {"5", "files/wallpapers"}};
        EXPECT_EQ(folders.at(kind), folder) << file;
        contents.insert(test::readText(site / file));
    }
    for (const auto& [file, text] : sources) EXPECT_TRUE(contents.count(text)) << file;
    EXPECT_FALSE(contents.count("must not be offered"));
    // The wallpaper shows a thumbnail of its own.
    const auto thumbs = attributeValues(test::readText(site / "SubPage" / "WallPaper.htm"), "src");
    ASSERT_EQ(thumbs.size(), 1u);
    EXPECT_GT(fs::file_size((site / "SubPage" / thumbs[0]).lexically_normal()), 0u);

    // An absolute base puts whole addresses in the pages.
    options.baseUrl = "http://files.test/kalimo/";
    report = makeContentSite(content, site, options);
    ASSERT_TRUE(report.ok) << report.error;
    for (const std::string& self : attributeValues(test::readText(site / "SubPage" / "WallPaper.htm"), "self"))
        EXPECT_EQ(self.rfind("5,http://files.test/kalimo/files/wallpapers/", 0), 0u) << self;

    // A folder not made by site make is never replaced; a bad base is refused before anything is written.
    fs::create_directories(dir / "mine");
    test::writeText(dir / "mine" / "keep.txt", "x");
    report = makeContentSite(content, dir / "mine", {});
    EXPECT_FALSE(report.ok);
    EXPECT_TRUE(fs::exists(dir / "mine" / "keep.txt"));
    options.baseUrl = "javascript:alert(1)";
    EXPECT_FALSE(makeContentSite(content, dir / "new", options).ok);
    EXPECT_FALSE(fs::exists(dir / "new"));
    EXPECT_FALSE(makeContentSite(dir / "missing", dir / "new", {}).ok);
}

}  // namespace
}  // namespace kalimo
