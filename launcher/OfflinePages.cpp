#include "launcher/ContentSite.h"

#include "core/FileIO.h"
#include "core/Settings.h"
#include "launcher/PageHtml.h"
#include "shell/Skin.h"

#include <QString>
#include <QUrl>

#include <cstdio>

// The offline pages: written from the user's data, in the look of the chosen skin.
namespace kalimo::launcher {
namespace fs = std::filesystem;

namespace {
std::string css(const Rgb& c) {
    char text[32];
    std::snprintf(text, sizeof text, "rgb(%d, %d, %d)", c.r & 255, c.g & 255, c.b & 255);
    return text;
}
}  // namespace

std::string skinStyleSheet(int skin) {
    const Skin& s = skinFor(normaliseSkin(skin));
    std::string out = ":root {\n";
    out += "  --band-top: " + css(gradientRow(s, 0)) + ";\n";
    out += "  --band-bottom: " + css(gradientRow(s, kGradientRows - 1)) + ";\n";
    out += "  --title: " + css(s.title) + ";\n";
    out += "  --face: " + css(s.tabFaces[0]) + ";\n";
    out += "  --face-light: " + css(s.tabFaces[1]) + ";\n";
    out += "  --frame: " + css(s.tabFaces[2]) + ";\n";
    out += "  --accent: " + css(s.tabSelectedText) + ";\n";
    out += "}\n";
    return out;
}


OfflinePageInput offlinePageInput(const AppContext& ctx) {
    OfflinePageInput in;
    in.dataDir = ctx.dataDir;
    in.shippedDir = shippedPagesDir(ctx.executablePath);
    in.systemWallpaperDirs = systemWallpaperDirs();
    in.skin = Settings(ctx.configFile).skinStyle();
    return in;
}

// ---- The offline pages ----

namespace {

// Folders of the data folder the pages list.
const char* const kAlbums = "屏保相册";
const char* const kAlbumTemplates = "相册模板";
const char* const kThemes = "主题";
const char* const kWallpapers = "墙纸";
const char* const kFlash = "动画";

std::string link(std::string_view action, std::initializer_list<std::pair<const char*, std::string>> query) {
    std::string out = "kalimo:" + std::string(action);
    char sep = '?';
    for (const auto& [key, value] : query) {
        out += sep;
        out += key;
        out += '=';
        out += percentEncode(value);
        sep = '&';
    }
    return out;
}

std::string button(const std::string& href, std::string_view text) {
    return "<a class=\"button\" href=\"" + htmlEscape(href) + "\">" + htmlEscape(text) + "</a>";
}

std::string stem(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string toolButtons() {
    std::string out = "<div class=\"tools\">";
    out += button(link("tool", {{"name", "albummaker"}}), "制作相册");
    out += button(link("tool", {{"name", "netalbum"}}), "网络相册");
    out += button(link("tool", {{"name", "converter"}}), "图片转换");
    out += button(link("tool", {{"name", "captions"}}), "相片配字");
    out += button(link("tool", {{"name", "crop"}}), "相片裁剪");
    out += button(link("tool", {{"name", "scenetext"}}), "场景文字");
    out += "</div>\n";
    return out;
}

std::string card(const std::string& thumb, const FolderEntry& e, std::string_view shownName, const std::string& actions) {
    std::string out = "<div class=\"card\">" + thumb;
    out += "<div class=\"name\">" + htmlEscape(plainFileName(shownName)) + "</div>";
    out += "<div class=\"meta\">" + htmlEscape(sizeText(e.size));
    if (!e.modified.empty()) out += " · " + htmlEscape(e.modified);
    out += "</div>" + actions + "</div>\n";
    return out;
}

std::string tile(std::string_view text) { return "<div class=\"tile\">" + htmlEscape(text) + "</div>"; }

std::string fileUrl(const fs::path& file) {
    return QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded).toStdString();
}

std::string mainListPage(const OfflinePageInput& in) {
    const auto albums = listFolder(in.dataDir / kAlbums, {".sc_"}, 6);
    std::string out = pageStart("相册屏保", "让你的相片动起来", "panel");
    out += "<section><h2>我的相册</h2>";
    if (albums.empty()) out += "<p class=\"empty\">还没有相册。用“相册制作”把相片做成相册。</p>";
    out += "<ul class=\"rows\">";
    for (const auto& a : albums)
        out += "<li><span class=\"name\">" + htmlEscape(plainFileName(stem(a.name))) + "</span> " +
               button(link("play", {{"album", stem(a.name)}}), "预览") + "</li>";
    out += "</ul></section>\n";
    out += "<section><h2>相册工具</h2>" + toolButtons() + "</section>\n";
    out += "<section><h2>小提示</h2><ul class=\"tips\"><li>在左边选择屏保类型和屏保文件，点“预 览”马上观看。</li>"
           "<li>相册播放时按 F5 截图，按空格暂停或继续。</li>"
           "<li>在“设置”里填写内容网站的地址，就能下载更多相册、模板和墙纸。</li></ul></section>\n";
    out += pageEnd();
    return out;
}

std::string screenSavePage(const OfflinePageInput& in) {
    std::string out = pageStart("相册制作", "用自己的相片和模板做成剧情式相册屏保", "list");
    out += "<section><h2>相册工具</h2>" + toolButtons() + "</section>\n";
    out += "<section><h2>我的相册</h2><div class=\"grid\">";
    const auto albums = listFolder(in.dataDir / kAlbums, {".sc_"});
    if (albums.empty()) out += "<p class=\"empty\">“屏保相册”文件夹里还没有相册。</p>";
    for (const auto& a : albums)
        out += card(tile("相册"), a, stem(a.name), button(link("play", {{"album", stem(a.name)}}), "预览"));
    out += "</div>" + button(link("folder", {{"kind", "1"}}), "打开相册目录") + "</section>\n";
    out += "<section><h2>相册模板</h2><div class=\"grid\">";
    const auto templates = listFolder(in.dataDir / kAlbumTemplates, {".ef_"});
    if (templates.empty()) out += "<p class=\"empty\">“相册模板”文件夹里还没有模板。</p>";
    for (const auto& t : templates)
        out += card(tile("模板"), t, stem(t.name),
                    button(link("tool", {{"name", "albummaker"}, {"template", t.name}}), "用此模板制作"));
    out += "</div>" + button(link("folder", {{"kind", "2"}}), "打开模板目录") + "</section>\n";
    out += "<section><h2>Flash动画</h2><div class=\"grid\">";
    const auto flashes = listFolder(in.dataDir / kFlash, {".swf"});
    if (flashes.empty()) out += "<p class=\"empty\">“动画”文件夹里还没有 Flash 动画。</p>";
    for (const auto& f : flashes) out += card(tile("Flash"), f, stem(f.name), "");
    out += "</div>" + button(link("folder", {{"kind", "3"}}), "打开动画目录") + "</section>\n";
    out += pageEnd();
    return out;
}

std::string themePage(const OfflinePageInput& in) {
    std::string out = pageStart("主题制作", "用自己的相片做主题，使你的桌面与众不同", "list");
    out += "<section><h2>主题模板</h2><div class=\"grid\">";
    const auto templates = listFolder(in.dataDir / kThemes, {".theme_"});
    if (templates.empty()) out += "<p class=\"empty\">“主题”文件夹里还没有主题模板。</p>";
    for (const auto& t : templates)
        out += card(tile("主题"), t, stem(t.name), button(link("theme", {{"template", t.name}}), "用此模板制作"));
    out += "</div>" + button(link("theme", {}), "打开主题制作") + button(link("folder", {{"kind", "4"}}), "打开主题目录") +
           "</section>\n";
    out += pageEnd();
    return out;
}

std::string wallpaperSection(std::string_view heading, const fs::path& folder, std::size_t limit) {
    const auto pictures = listFolder(folder, wallpaperExtensions(), limit);
    std::string out = "<section><h2>" + htmlEscape(heading) + "</h2>";
    out += "<p class=\"meta\">" + htmlEscape(folder.string()) + "</p><div class=\"grid\">";
    if (pictures.empty()) out += "<p class=\"empty\">这里还没有墙纸。</p>";
    for (const auto& p : pictures) {
        const std::string href = link("wallpaper", {{"file", p.path.string()}});
        const std::string thumb = "<a href=\"" + htmlEscape(href) + "\" title=\"设为桌面墙纸\"><img loading=\"lazy\" src=\"" +
                                  htmlEscape(fileUrl(p.path)) + "\" alt=\"\"></a>";
        out += card(thumb, p, p.name, button(href, "设为墙纸"));
    }
    out += "</div></section>\n";
    return out;
}

std::string wallpaperPage(const OfflinePageInput& in) {
    std::string out = pageStart("背景墙纸", "点一张图片，把它设为桌面墙纸", "list");
    out += wallpaperSection("Kalimo 墙纸", in.dataDir / kWallpapers, 200);
    out += button(link("folder", {{"kind", "5"}}), "打开墙纸目录");
    for (const fs::path& dir : in.systemWallpaperDirs) {
        out += wallpaperSection("系统墙纸", dir, 200);
        // The desktops keep their pictures one level down (gnome/, xfce/ …).
        std::error_code ec;
        int subfolders = 0;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end && subfolders < 40; it.increment(ec)) {
            std::error_code e;
            if (!fs::is_directory(it->symlink_status(e))) continue;
            ++subfolders;
            if (!listFolder(it->path(), wallpaperExtensions(), 1).empty())
                out += wallpaperSection("系统墙纸 · " + it->path().filename().string(), it->path(), 100);
        }
    }
    out += pageEnd();
    return out;
}

struct StaticPage {
    const char* name;
    const char* title;
    const char* lead;
};

// Used when the shipped copy is missing: a short page in the same look.
const StaticPage kBuiltInPages[] = {
    {"Navigate.htm", "网址导航", "常用网址"},
    {"AppFlat.htm", "应用平台", "Kalimo 的工具"},
    {"KalimoChannel.htm", "Kalimo频道", "生活、娱乐、休闲尽在这里"},
    {"FunChannel.htm", "娱乐频道", "休息一下"},
};

std::string builtInPage(const StaticPage& p) {
    std::string out = pageStart(p.title, p.lead, "list");
    out += "<section><h2>相册工具</h2>" + toolButtons() + "</section>\n";
    out += "<section><p>在“设置”里填写内容网站的地址，这一页就会显示网站的内容。</p></section>\n";
    out += pageEnd();
    return out;
}

bool writePage(const fs::path& file, std::string_view text, std::string* error) {
    std::string why;
    if (writeFileAtomic(file, text, &why)) return true;
    if (error && error->empty()) *error = "cannot write " + file.string() + ": " + why;
    return false;
}

}  // namespace

std::string staticPageText(const fs::path& shippedDir, std::string_view name) {
    if (!shippedDir.empty()) {
        if (auto bytes = readWholeFile(shippedDir / std::string(name), 4u << 20))
            return std::string(bytes->begin(), bytes->end());
    }
    if (name == "kalimo.css") return builtInStyleSheet();
    for (const StaticPage& p : kBuiltInPages)
        if (name == p.name) return builtInPage(p);
    return {};
}

bool writeOfflinePages(const OfflinePageInput& in, const fs::path& outDir, std::string* error) {
    if (error) error->clear();
    std::error_code ec;
    fs::create_directories(outDir, ec);
    bool ok = true;
    ok &= writePage(outDir / "skin.css", skinStyleSheet(in.skin), error);
    ok &= writePage(outDir / "kalimo.css", staticPageText(in.shippedDir, "kalimo.css"), error);
    ok &= writePage(outDir / "MainList.htm", mainListPage(in), error);
    ok &= writePage(outDir / "ScreenSave.htm", screenSavePage(in), error);
    ok &= writePage(outDir / "Theme.htm", themePage(in), error);
    ok &= writePage(outDir / "WallPaper.htm", wallpaperPage(in), error);
    for (std::string_view name : kStaticPages)
        ok &= writePage(outDir / std::string(name), staticPageText(in.shippedDir, name), error);
    return ok;
}


}  // namespace kalimo::launcher
