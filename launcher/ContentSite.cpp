#include "launcher/ContentSite.h"

#include "core/Settings.h"
#include "launcher/PageHtml.h"

#include <QString>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace kalimo::launcher {
namespace fs = std::filesystem;

// ---- The site setting ----

namespace {

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::string normaliseContentSite(std::string_view value) {
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    std::string site(value);
    for (unsigned char c : site)
        if (c <= 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\' || c == '`')
            return {};
    if (site.find("://") == std::string::npos) site = "http://" + site;
    const std::string lower = lowered(site);
    if (!startsWith(lower, "http://") && !startsWith(lower, "https://")) return {};
    while (site.size() > 1 && site.back() == '/') site.pop_back();
    const QUrl url(QString::fromStdString(site), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment()) return {};
    return site;
}

std::string resolveContentSite(const ConfigStore& config, const char* environmentValue) {
    if (environmentValue && *environmentValue) return normaliseContentSite(environmentValue);
    return normaliseContentSite(config.readString(kConfigSection, kWebSiteKey, "", 1024));
}

std::string resolveContentSite(const ConfigStore& config) {
    return resolveContentSite(config, std::getenv("KALIMO_WEB_SITE"));
}

std::string webBaseFor(std::string_view site) { return site.empty() ? std::string() : std::string(site) + "/SubPage/"; }

void applyContentSite(AppContext& ctx) { ctx.webBase = webBaseFor(resolveContentSite(ConfigStore(ctx.configFile))); }

std::string pageUrl(std::string_view site, std::string_view page) {
    return site.empty() ? std::string() : std::string(site) + "/SubPage/" + std::string(page);
}

std::string pageAddressFor(const AppContext& ctx, std::string_view page) {
    if (!ctx.webBase.empty()) return ctx.webBase + std::string(page);
    return offlinePageUrl(offlinePagesDir(ctx), page);
}

std::string homeAddressFor(const AppContext& ctx) {
    const std::string sub = "/SubPage/";
    const std::string& base = ctx.webBase;
    if (base.size() > sub.size() && base.compare(base.size() - sub.size(), sub.size(), sub) == 0)
        return base.substr(0, base.size() - sub.size()) + "/";
    return offlinePageUrl(offlinePagesDir(ctx), "KalimoChannel.htm");
}

// ---- Where the offline pages are ----

fs::path offlinePagesDir(const AppContext& ctx) { return ctx.programDir / "Pages"; }

std::string offlinePageUrl(const fs::path& pagesDir, std::string_view page) {
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString((pagesDir / std::string(page)).string()));
    return url.toString(QUrl::FullyEncoded).toStdString();
}

fs::path shippedPagesDir(const fs::path& executable) {
    std::error_code ec;
    const fs::path shared = sharedDataDirFor(executable);
    if (!shared.empty() && fs::is_directory(shared / "pages", ec)) return shared / "pages";
    const fs::path beside = executable.parent_path() / "pages";
    if (!executable.empty() && fs::is_directory(beside, ec)) return beside;
    return {};
}

std::vector<fs::path> systemWallpaperDirs() {
    std::vector<fs::path> roots;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (dataHome && *dataHome && fs::path(dataHome).is_absolute()) roots.emplace_back(dataHome);
    else if (home && *home) roots.push_back(fs::path(home) / ".local" / "share");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string dirs = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const fs::path dir = dirs.substr(start, end - start);
        if (dir.is_absolute()) roots.push_back(dir);
        start = end + 1;
    }
    std::vector<fs::path> out;
    for (const fs::path& root : roots) {
        for (const char* leaf : {"backgrounds", "wallpapers"}) {
            std::error_code ec;
            const fs::path dir = fs::canonical(root / leaf, ec);
            if (ec || !fs::is_directory(dir, ec)) continue;
            if (std::find(out.begin(), out.end(), dir) == out.end()) out.push_back(dir);
        }
    }
    return out;
}

// ---- Page actions ----

PageActionScope pageActionScope(const AppContext& ctx) {
    PageActionScope scope;
    scope.albumDir = ctx.albumDir;
    scope.albumTemplateDir = ctx.albumTemplateDir;
    scope.themeDir = ctx.themeDir;
    scope.flashDir = ctx.flashDir;
    scope.wallpaperDir = ctx.wallpaperDir;
    scope.systemWallpaperDirs = systemWallpaperDirs();
    return scope;
}

namespace {

// A name that stays inside its folder: not empty, not "." or "..", no separator, no control character.
bool plainName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\') return false;
    return true;
}

// `name` as a regular file of `folder` (a link counts only when it stays inside the folder).
std::optional<fs::path> fileIn(const fs::path& folder, const std::string& name) {
    if (folder.empty() || !plainName(name)) return std::nullopt;
    std::error_code ec;
    const fs::path dir = fs::canonical(folder, ec);
    if (ec) return std::nullopt;
    const fs::path file = fs::canonical(folder / name, ec);
    if (ec || file.parent_path() != dir || !fs::is_regular_file(file, ec)) return std::nullopt;
    return file;
}

bool inside(const fs::path& file, const fs::path& folder) {
    std::error_code ec;
    const fs::path dir = fs::canonical(folder, ec);
    if (ec || folder.empty()) return false;
    auto f = file.begin();
    for (auto d = dir.begin(); d != dir.end(); ++d, ++f)
        if (f == file.end() || *f != *d) return false;
    return f != file.end();
}

bool hasExtension(const std::string& name, const std::vector<std::string>& extensions) {
    const std::string lower = lowered(name);
    return std::any_of(extensions.begin(), extensions.end(), [&](const std::string& ext) {
        return lower.size() > ext.size() && lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0;
    });
}

}  // namespace

std::optional<PageAction> parsePageAction(std::string_view url, const PageActionScope& scope) {
    if (url.size() > 8192 || lowered(url.substr(0, 7)) != "kalimo:") return std::nullopt;
    url.remove_prefix(7);
    const auto mark = url.find('?');
    const std::string action(url.substr(0, mark));
    std::map<std::string, std::string> query;
    if (mark != std::string_view::npos) {
        std::string_view rest = url.substr(mark + 1);
        while (!rest.empty()) {
            const auto amp = rest.find('&');
            const std::string_view pair = rest.substr(0, amp);
            rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
            const auto eq = pair.find('=');
            if (eq == std::string_view::npos) return std::nullopt;
            std::string key, value;
            if (!percentDecode(pair.substr(0, eq), key) || !percentDecode(pair.substr(eq + 1), value)) return std::nullopt;
            if (value.find('\0') != std::string::npos || !query.emplace(key, value).second) return std::nullopt;
        }
    }
    auto allowedKeys = [&](std::initializer_list<const char*> keys) {
        for (const auto& [key, value] : query)
            if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; })) return false;
        return true;
    };
    auto value = [&](const char* key) -> std::optional<std::string> {
        auto it = query.find(key);
        if (it == query.end()) return std::nullopt;
        return it->second;
    };

    PageAction result;
    if (action == "wallpaper") {
        const auto file = value("file");
        if (!allowedKeys({"file"}) || !file || !fs::path(*file).is_absolute() || !hasExtension(*file, wallpaperExtensions()))
            return std::nullopt;
        std::error_code ec;
        const fs::path real = fs::canonical(*file, ec);
        if (ec || !fs::is_regular_file(real, ec) || !hasExtension(real.filename().string(), wallpaperExtensions()))
            return std::nullopt;
        bool allowed = inside(real, scope.wallpaperDir);
        for (const fs::path& dir : scope.systemWallpaperDirs) allowed = allowed || inside(real, dir);
        if (!allowed) return std::nullopt;
        result.kind = PageActionKind::SetWallpaper;
        result.file = real;
        return result;
    }
    if (action == "tool") {
        static const std::pair<const char*, AlbumTool> tools[] = {
            {"albummaker", AlbumTool::AlbumMaker}, {"netalbum", AlbumTool::NetworkAlbum},
            {"converter", AlbumTool::PhotoConverter}, {"captions", AlbumTool::Captions},
            {"crop", AlbumTool::CropTable}, {"scenetext", AlbumTool::SceneText}};
        const auto name = value("name");
        if (!allowedKeys({"name", "template"}) || !name) return std::nullopt;
        const auto found = std::find_if(std::begin(tools), std::end(tools), [&](const auto& t) { return *name == t.first; });
        if (found == std::end(tools)) return std::nullopt;
        result.kind = PageActionKind::OpenTool;
        result.tool = found->second;
        if (const auto tmpl = value("template")) {
            if (result.tool != AlbumTool::AlbumMaker || !hasExtension(*tmpl, {".ef_"})) return std::nullopt;
            const auto file = fileIn(scope.albumTemplateDir, *tmpl);
            if (!file) return std::nullopt;
            result.file = *file;
        }
        return result;
    }
    if (action == "play") {
        const auto album = value("album");
        if (!allowedKeys({"album"}) || !album) return std::nullopt;
        const auto file = fileIn(scope.albumDir, *album + ".sc_");
        if (!plainName(*album) || !file) return std::nullopt;
        result.kind = PageActionKind::PlayAlbum;
        result.file = *file;
        return result;
    }
    if (action == "theme") {
        if (!allowedKeys({"template"})) return std::nullopt;
        result.kind = PageActionKind::OpenThemeMaker;
        if (const auto tmpl = value("template")) {
            if (!hasExtension(*tmpl, {".theme_"})) return std::nullopt;
            const auto file = fileIn(scope.themeDir, *tmpl);
            if (!file) return std::nullopt;
            result.file = *file;
        }
        return result;
    }
    if (action == "folder") {
        const auto kind = value("kind");
        if (!allowedKeys({"kind"}) || !kind || kind->size() != 1 || (*kind)[0] < '1' || (*kind)[0] > '5')
            return std::nullopt;
        result.kind = PageActionKind::OpenFolder;
        result.folderKind = (*kind)[0] - '0';
        const fs::path* folders[] = {&scope.albumDir, &scope.albumTemplateDir, &scope.flashDir, &scope.themeDir,
                                     &scope.wallpaperDir};
        result.file = *folders[result.folderKind - 1];
        if (result.file.empty()) return std::nullopt;
        return result;
    }
    return std::nullopt;
}

std::optional<std::string> resolveDownloadAttribute(std::string_view self, std::string_view pageUrlText) {
    if (self.size() > 4096) return std::nullopt;
    const auto first = self.find(',');
    if (first == std::string_view::npos) return std::nullopt;
    const auto second = self.find(',', first + 1);
    if (second == std::string_view::npos) return std::nullopt;
    auto trimmed = [](std::string_view s) {
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
        return s;
    };
    const std::string_view kindText = trimmed(self.substr(0, first));
    const std::string_view urlText = trimmed(self.substr(first + 1, second - first - 1));
    const std::string_view name = trimmed(self.substr(second + 1));
    if (kindText.size() != 1 || kindText[0] < '1' || kindText[0] > '6') return std::nullopt;
    if (!plainName(name) || name.find(',') != std::string_view::npos || urlText.empty()) return std::nullopt;
    const QUrl page(QString::fromStdString(std::string(pageUrlText)));
    const QUrl relative(QString::fromStdString(std::string(urlText)), QUrl::StrictMode);
    if (!relative.isValid()) return std::nullopt;
    const QUrl resolved = page.isValid() && !page.isEmpty() ? page.resolved(relative) : relative;
    const QString scheme = resolved.scheme().toLower();
    if ((scheme != "http" && scheme != "https") || resolved.host().isEmpty()) return std::nullopt;
    std::string url = resolved.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded).toStdString();
    // The queue entry is cut at commas: a comma of the address travels percent-encoded.
    std::string safe;
    for (char c : url) safe += c == ',' ? std::string("%2C") : std::string(1, c);
    return std::string(kindText) + "," + safe + "," + std::string(name);
}

}  // namespace kalimo::launcher
