#pragma once
// The content site the launcher pages come from, the offline pages used when there is none, and
// the protocol between those pages and the program.
//
// Page protocol (both the offline pages and a site made by `kalimo-tool site make` follow it):
// - Downloads: an element with the attribute self="KIND,URL,NAME". KIND is a download kind 1–6,
//   URL the file to fetch, NAME the file name it gets in its kind's folder. URL may be absolute
//   (http:// or https://) or relative; a relative URL is resolved against the URL of the page that
//   holds the element (resolveDownloadAttribute), so a site can be served from any address. The
//   window hands the resolved value to queueDownload (download/QueueDownload.h).
// - Local actions: links "kalimo:ACTION?key=value&..." with percent-encoded values, checked by
//   parsePageAction before anything is done. The window must not let the web engine follow them.
//   kalimo:wallpaper?file=PATH      set PATH as the desktop wallpaper (through the theme maker's
//                                   desktop hook); only a picture inside a listed wallpaper folder
//   kalimo:tool?name=TOOL[&template=FILE]
//                                   open an album tool; TOOL is one of albummaker, netalbum,
//                                   converter, captions, crop, scenetext; FILE (with its ".ef_")
//                                   an album template of Data/相册模板, for the album maker only
//   kalimo:play?album=NAME          preview the album NAME.sc_ of Data/屏保相册 (NAME without ".sc_")
//   kalimo:theme[?template=FILE]    open the theme maker, with the theme template FILE (with its
//                                   ".Theme_") of Data/主题 when given
//   kalimo:folder?kind=KIND         open the folder of download kind KIND (1–5) in the file manager

#include "core/AppContext.h"
#include "core/ConfigStore.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalimo::launcher {

// The eight page names, in the order of AppContext::pageNames.
inline constexpr std::array<std::string_view, 8> kContentPages{
    "MainList.htm", "ScreenSave.htm", "Theme.htm",         "WallPaper.htm",
    "Navigate.htm", "AppFlat.htm",    "KalimoChannel.htm", "FunChannel.htm"};

// Key of section CONFIG in "cfty.xl" that holds the content site's address.
inline constexpr const char* kWebSiteKey = "WEB_SITE";

// The content site's address, without a trailing '/': the environment value (KALIMO_WEB_SITE)
// when set and not empty, else CONFIG WEB_SITE of `config`, else empty (no site: offline pages).
// An address without a scheme gets "http://"; one whose scheme is not http or https, or that holds
// blanks, quotes or control characters, reads as no site.
std::string resolveContentSite(const ConfigStore& config, const char* environmentValue);
// The same with the process's KALIMO_WEB_SITE.
std::string resolveContentSite(const ConfigStore& config);
// `value` as resolveContentSite would read it (empty when it is no usable address).
std::string normaliseContentSite(std::string_view value);

// AppContext::webBase for a site: "<site>/SubPage/", or empty when there is no site.
std::string webBaseFor(std::string_view site);
// Resolves the site from ctx.configFile and the environment and sets ctx.webBase.
void applyContentSite(AppContext& ctx);

// "<site>/SubPage/<page>"; empty when the site is empty.
std::string pageUrl(std::string_view site, std::string_view page);

// The address a window loads for a page: ctx.webBase + page when a site is set, else the offline
// page's file:// URL in offlinePagesDir(ctx).
std::string pageAddressFor(const AppContext& ctx, std::string_view page);
// The address of "Kalimo官网" and the update dialog: "<site>/" when a site is set, else the
// offline page KalimoChannel.htm (which says how to set one).
std::string homeAddressFor(const AppContext& ctx);

// The folder where the program keeps its offline pages: <program dir>/Pages.
std::filesystem::path offlinePagesDir(const AppContext& ctx);
// "file://" URL of one offline page (percent-encoded).
std::string offlinePageUrl(const std::filesystem::path& pagesDir, std::string_view page);
// The static part of the offline pages shipped with the program: <share>/kalimo/pages for an
// installed copy, else "pages" beside the executable (the build tree). Empty when neither exists;
// the pages are then written from the built-in copy.
std::filesystem::path shippedPagesDir(const std::filesystem::path& executable);

// The system's wallpaper folders: "backgrounds" and "wallpapers" under $XDG_DATA_HOME and each
// $XDG_DATA_DIRS entry (defaults ~/.local/share, /usr/local/share:/usr/share), existing ones only,
// each once.
std::vector<std::filesystem::path> systemWallpaperDirs();

// What the offline pages are written from.
struct OfflinePageInput {
    std::filesystem::path dataDir;     // the user's "Data" folder (屏保相册, 相册模板, 主题, 墙纸 …)
    std::filesystem::path shippedDir;  // shippedPagesDir(); may be empty
    std::vector<std::filesystem::path> systemWallpaperDirs;
    int skin = 1;                      // SKIN_STYLE 1–6: the pages take its colours
};
OfflinePageInput offlinePageInput(const AppContext& ctx);

// Writes the eight pages (and their style sheets) into `outDir`, each to a temporary name renamed
// into place; a page that cannot be written keeps its older copy. False with *error when a page
// could not be written. The program writes them at start; it is cheap enough to call again before
// an offline page is shown, so that a new album or wallpaper appears on it.
bool writeOfflinePages(const OfflinePageInput& in, const std::filesystem::path& outDir, std::string* error);

// ---- Page actions ----

enum class PageActionKind { SetWallpaper, OpenTool, PlayAlbum, OpenThemeMaker, OpenFolder };
enum class AlbumTool { AlbumMaker, NetworkAlbum, PhotoConverter, Captions, CropTable, SceneText };

struct PageAction {
    PageActionKind kind = PageActionKind::OpenTool;
    // SetWallpaper: the picture; PlayAlbum: the .sc_ file; OpenThemeMaker: the template (empty:
    // none); OpenTool: the album template for the album maker (empty: none); OpenFolder: the folder.
    std::filesystem::path file;
    AlbumTool tool = AlbumTool::AlbumMaker;  // OpenTool
    int folderKind = 0;                      // OpenFolder: the download kind 1–5
};

// The folders page actions may reach.
struct PageActionScope {
    std::filesystem::path albumDir;          // Data/屏保相册
    std::filesystem::path albumTemplateDir;  // Data/相册模板
    std::filesystem::path themeDir;          // Data/主题
    std::filesystem::path flashDir;          // Data/动画
    std::filesystem::path wallpaperDir;      // Data/墙纸
    std::vector<std::filesystem::path> systemWallpaperDirs;
};
PageActionScope pageActionScope(const AppContext& ctx);

// The action of a "kalimo:" link; nullopt for anything else, an unknown action or key, a name that
// is not a plain file name of its folder, a file that does not exist, or a wallpaper outside the
// wallpaper folders (links and ".." resolved first).
std::optional<PageAction> parsePageAction(std::string_view url, const PageActionScope& scope);

// A `self` value made ready for queueDownload: "KIND,URL,NAME" with URL resolved against
// `pageUrl` and checked (http or https only after resolution). Nullopt when the kind is not 1–6,
// the URL cannot be resolved or is of another scheme, or NAME is empty or not a plain file name.
std::optional<std::string> resolveDownloadAttribute(std::string_view self, std::string_view pageUrl);

}  // namespace kalimo::launcher
