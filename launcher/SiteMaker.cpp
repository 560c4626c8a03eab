#include "launcher/SiteMaker.h"

#include "formats/AlbumContainer.h"
#include "launcher/ContentSite.h"
#include "launcher/PageHtml.h"

#include <QImage>
#include <QImageReader>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

namespace kalimo::launcher {
namespace fs = std::filesystem;

namespace {

struct KindFolder {
    int kind;
    const char* source;    // folder of the content folder
    const char* target;    // folder of the site under files/
    const char* label;     // shown on the tile of a file without its own picture
    std::vector<std::string> extensions;
};

const std::vector<KindFolder>& kindFolders() {
    static const std::vector<KindFolder> list{
        {1, "屏保相册", "albums", "相册", {".sc_"}},
        {2, "相册模板", "templates", "模板", {".ef_"}},
        {3, "动画", "flash", "Flash", {".swf"}},
        {4, "主题", "themes", "主题", {".theme_"}},
        {5, "墙纸", "wallpapers", "墙纸", wallpaperExtensions()},
    };
    return list;
}

struct Offer {
    int kind = 0;
    std::string shownName;  // the original name, made printable
    std::string fileName;   // the name in the site and the name it is downloaded under
    std::uintmax_t size = 0;
    std::string modified;
    std::string thumb;      // path of the thumbnail under the site root, or empty
};

// Copies a plain file without following a link at its place; false with the reason otherwise.
bool copyPlainFile(const fs::path& from, const fs::path& to, std::string& why) {
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        why = "not a regular file";
        return false;
    }
    ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        why = std::strerror(errno);
        ::close(in);
        return false;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    if (!ok) why = std::strerror(errno);
    if (::close(out) != 0 && ok) {
        ok = false;
        why = std::strerror(errno);
    }
    ::close(in);
    return ok;
}

// A name not yet taken in `taken`: "a.jpg", "a (2).jpg", …
std::string uniqueName(const std::string& name, std::set<std::string>& taken) {
    std::string candidate = name;
    const auto dot = name.rfind('.');
    const std::string base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    for (int n = 2; taken.count(candidate); ++n) candidate = base + " (" + std::to_string(n) + ")" + ext;
    taken.insert(candidate);
    return candidate;
}

// A picture for the tile of an offered file, from the copy in the site: the wallpaper itself, the
// first photo of an album, the first background of a template. Empty when there is none.
QImage previewOf(int kind, const fs::path& file) {
    QImage picture;
    if (kind == 5) {
        QImageReader reader(QString::fromStdString(file.string()));
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        if (size.isValid() && size.width() > 0 && size.height() > 0 && (size.width() > 4096 || size.height() > 4096))
            reader.setScaledSize(size.scaled(640, 400, Qt::KeepAspectRatioByExpanding));
        reader.read(&picture);
        return picture;
    }
    if (kind != 1 && kind != 2) return picture;
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return picture;
    const auto container =
        AlbumContainer::readDirectories(fd, kind == 1 ? ContainerType::Album : ContainerType::Template);
    if (container) {
        const ContainerEntry* entry =
            container->findFirst(kind == 1 ? ItemKind::Photo : ItemKind::Background);
        if (entry && entry->length < (32u << 20)) {
            if (auto bytes = container->itemCopy(*entry))
                picture.loadFromData(bytes->data(), int(bytes->size()));
        }
    }
    ::close(fd);
    return picture;
}

std::string siteUrl(const SiteMakeOptions& options, const std::string& underRoot) {
    return options.baseUrl.empty() ? "../" + underRoot : options.baseUrl + "/" + underRoot;
}

std::string offerCard(const Offer& o, const SiteMakeOptions& options) {
    const KindFolder& k = kindFolders()[std::size_t(o.kind - 1)];
    const std::string fileUrl = siteUrl(options, std::string("files/") + k.target + "/" + percentEncode(o.fileName));
    const std::string self = std::to_string(o.kind) + "," + fileUrl + "," + o.fileName;
    std::string out = "<div class=\"card\">";
    if (!o.thumb.empty()) out += "<img loading=\"lazy\" src=\"../" + htmlEscape(o.thumb) + "\" alt=\"\">";
    else out += "<div class=\"tile\">" + htmlEscape(k.label) + "</div>";
    const auto dot = o.shownName.rfind('.');
    out += "<div class=\"name\">" + htmlEscape(dot == std::string::npos || dot == 0 ? o.shownName : o.shownName.substr(0, dot)) +
           "</div>";
    out += "<div class=\"meta\">" + htmlEscape(sizeText(o.size));
    if (!o.modified.empty()) out += " · " + htmlEscape(o.modified);
    out += "</div><a class=\"button download\" self=\"" + htmlEscape(self) + "\">下载</a></div>\n";
    return out;
}

std::string offerSection(std::string_view heading, const std::vector<Offer>& offers, int kind,
                         const SiteMakeOptions& options, std::size_t limit = SIZE_MAX) {
    std::string out = "<section><h2>" + htmlEscape(heading) + "</h2><div class=\"grid\">";
    std::size_t shown = 0;
    for (const Offer& o : offers) {
        if (o.kind != kind || shown >= limit) continue;
        out += offerCard(o, options);
        ++shown;
    }
    if (!shown) out += "<p class=\"empty\">暂时没有内容。</p>";
    out += "</div></section>\n";
    return out;
}

bool writeText(const fs::path& file, std::string_view text, std::string& error) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) ok = false;
        else done += std::size_t(w);
    }
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (!ok && error.empty()) error = "cannot write " + file.string() + ": " + std::strerror(errno);
    return ok;
}

const char* const kMarker = ".kalimo-site";

// May `outDir` be replaced by a new site?
bool replaceable(const fs::path& outDir, std::string& error) {
    std::error_code ec;
    const auto status = fs::symlink_status(outDir, ec);
    if (!fs::exists(status)) return true;
    if (!fs::is_directory(status)) {
        error = outDir.string() + " exists and is not a folder";
        return false;
    }
    if (fs::exists(fs::symlink_status(outDir / kMarker, ec))) return true;
    if (fs::is_empty(outDir, ec) && !ec) return true;
    error = outDir.string() + " is not empty and was not made by \"site make\"; choose a new folder";
    return false;
}

bool within(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i)
        if (i == inner.end() || *i != *o) return false;
    return true;
}

}  // namespace

SiteMakeReport makeContentSite(const fs::path& contentDirArg, const fs::path& outDirArg, const SiteMakeOptions& optionsArg) {
    SiteMakeReport report;
    SiteMakeOptions options = optionsArg;
    if (!options.baseUrl.empty()) {
        const std::string base = normaliseContentSite(options.baseUrl);
        const std::string lower = QString::fromStdString(options.baseUrl).toLower().toStdString();
        if (base.empty() || (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0)) {
            report.error = "the base address must be an http:// or https:// address: " + options.baseUrl;
            return report;
        }
        options.baseUrl = base;
    }
    std::error_code ec;
    const fs::path contentDir = fs::canonical(contentDirArg, ec);
    if (ec || !fs::is_directory(contentDir, ec)) {
        report.error = "no such content folder: " + contentDirArg.string();
        return report;
    }
    fs::path outDir = fs::absolute(outDirArg, ec).lexically_normal();
    if (!outDir.has_filename()) outDir = outDir.parent_path();
    const fs::path parent = fs::weakly_canonical(outDir.parent_path(), ec);
    if (ec || !fs::is_directory(parent, ec)) {
        report.error = "the folder for " + outDir.string() + " does not exist";
        return report;
    }
    outDir = parent / outDir.filename();
    if (within(contentDir, outDir)) {
        report.error = "the site folder must not hold the content folder";
        return report;
    }
    if (!replaceable(outDir, report.error)) return report;

    const std::string stamp = std::to_string(::getpid());
    const fs::path work = parent / ("." + outDir.filename().string() + ".site-new-" + stamp);
    fs::remove_all(work, ec);
    bool ok = fs::create_directory(work, ec);
    for (const char* sub : {"SubPage", "files", "thumbs"}) ok = ok && fs::create_directory(work / sub, ec);
    if (!ok) {
        report.error = "cannot create " + work.string() + ": " + ec.message();
        fs::remove_all(work, ec);
        return report;
    }

    // Take the offered files over into the site.
    std::vector<Offer> offers;
    std::string error;
    for (const KindFolder& k : kindFolders()) {
        const fs::path source = contentDir / k.source;
        if (!fs::is_directory(fs::symlink_status(source, ec))) {
            if (fs::is_symlink(fs::symlink_status(source, ec))) report.skipped.push_back(source.string() + ": a link, left out");
            continue;
        }
        const fs::path target = work / "files" / k.target;
        fs::create_directory(target, ec);
        std::set<std::string> taken;
        for (const FolderEntry& e : listFolder(source, k.extensions, 5000)) {
            Offer o;
            o.kind = k.kind;
            o.shownName = plainFileName(e.name);
            o.fileName = uniqueName(o.shownName, taken);
            o.size = e.size;
            o.modified = e.modified;
            std::string why;
            if (!copyPlainFile(e.path, target / o.fileName, why)) {
                report.skipped.push_back(e.path.string() + ": " + why);
                continue;
            }
            const QImage preview = previewOf(k.kind, target / o.fileName);
            if (!preview.isNull()) {
                const QImage thumb = preview.scaled(320, 200, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
                const std::string thumbName = std::string("thumbs/") + k.target + "-" + std::to_string(offers.size()) + ".jpg";
                fs::create_directory(work / "thumbs", ec);
                if (thumb.save(QString::fromStdString((work / thumbName).string()), "JPG", 85)) o.thumb = thumbName;
            }
            offers.push_back(std::move(o));
        }
    }
    report.offered = int(offers.size());

    // The pages.
    const fs::path pages = work / "SubPage";
    std::string mainList = pageStart("Kalimo 内容站", "最新的相册、模板和墙纸", "panel");
    mainList += offerSection("最新相册", offers, 1, options, 4);
    mainList += "<p><a class=\"button\" href=\"ScreenSave.htm\">更多相册</a> <a class=\"button\" href=\"WallPaper.htm\">墙纸</a></p>";
    mainList += pageEnd();
    std::string screenSave = pageStart("相册下载", "剧情式相册、相册模板和 Flash 动画", "list");
    screenSave += offerSection("屏保相册", offers, 1, options);
    screenSave += offerSection("相册模板", offers, 2, options);
    screenSave += offerSection("Flash动画", offers, 3, options);
    screenSave += pageEnd();
    const std::string theme = pageStart("主题模板", "下载主题模板，用自己的相片做主题", "list") +
                              offerSection("主题模板", offers, 4, options) + pageEnd();
    const std::string wallpaper = pageStart("背景墙纸", "精选高清晰度背景墙纸", "list") +
                                  offerSection("墙纸", offers, 5, options) + pageEnd();
    ok = writeText(pages / "MainList.htm", mainList, error) && writeText(pages / "ScreenSave.htm", screenSave, error) &&
         writeText(pages / "Theme.htm", theme, error) && writeText(pages / "WallPaper.htm", wallpaper, error) &&
         writeText(pages / "skin.css", skinStyleSheet(options.skin), error) &&
         writeText(pages / "kalimo.css", staticPageText(options.shippedDir, "kalimo.css"), error);
    for (std::string_view name : kStaticPages)
        ok = ok && writeText(pages / std::string(name), staticPageText(options.shippedDir, name), error);
    std::string index = "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>Kalimo 内容站</title>"
                        "</head><body><h1>Kalimo 内容站</h1><ul>\n";
    for (std::string_view name : kContentPages)
        index += "<li><a href=\"SubPage/" + htmlEscape(name) + "\">" + htmlEscape(name) + "</a></li>\n";
    index += "</ul></body></html>\n";
    ok = ok && writeText(work / "index.html", index, error) && writeText(work / kMarker, "kalimo-tool site make\n", error);
    if (!ok) {
        report.error = error;
        fs::remove_all(work, ec);
        return report;
    }

    // Into place: the old site (made by us, checked above) goes only once the new one is ready.
    const fs::path old = parent / ("." + outDir.filename().string() + ".site-old-" + stamp);
    const bool hadOld = fs::exists(fs::symlink_status(outDir, ec));
    if (hadOld) {
        fs::remove_all(old, ec);
        fs::rename(outDir, old, ec);
        if (ec) {
            report.error = "cannot move the old site aside: " + ec.message();
            fs::remove_all(work, ec);
            return report;
        }
    }
    fs::rename(work, outDir, ec);
    if (ec) {
        report.error = "cannot put the site into place: " + ec.message();
        std::error_code back;
        if (hadOld) fs::rename(old, outDir, back);
        fs::remove_all(work, back);
        return report;
    }
    if (hadOld) fs::remove_all(old, ec);
    report.ok = true;
    return report;
}

}  // namespace kalimo::launcher
