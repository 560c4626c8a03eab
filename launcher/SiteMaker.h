#pragma once
// A static content site made from a folder laid out like the program's "Data" folder: the eight
// launcher pages under SubPage/, the offered files beside them under files/, thumbnails under
// thumbs/. Any static web server can host it ("python3 -m http.server").
//
//   屏保相册/*.sc_  -> kind 1, files/albums/       (ScreenSave.htm, the newest on MainList.htm)
//   相册模板/*.ef_  -> kind 2, files/templates/    (ScreenSave.htm)
//   动画/*.swf      -> kind 3, files/flash/        (ScreenSave.htm)
//   主题/*.Theme_   -> kind 4, files/themes/       (Theme.htm)
//   墙纸/pictures   -> kind 5, files/wallpapers/   (WallPaper.htm)
//
// Each offered file is an element with self="KIND,URL,NAME" (launcher/ContentSite.h): URL is
// relative to the page ("../files/albums/NAME") or, with a base address, absolute
// ("BASE/files/albums/NAME"). Only the plain files directly inside those folders are read: links,
// subfolders and anything else are left out, so nothing outside the content folder is reached.

#include <filesystem>
#include <string>
#include <vector>

namespace kalimo::launcher {

struct SiteMakeOptions {
    std::string baseUrl;               // empty: relative addresses; else http(s)://host[/path]
    std::filesystem::path shippedDir;  // the program's static pages (shippedPagesDir); may be empty
    int skin = 1;                      // colours of the pages
};

struct SiteMakeReport {
    bool ok = false;
    std::string error;                 // why nothing was made
    int offered = 0;                   // files offered for download
    std::vector<std::string> skipped;  // entries left out, with the reason
};

// Builds the site in a new folder beside `outDir` and renames it into place. An existing `outDir`
// is replaced only when it is empty or was made by this function (it holds ".kalimo-site");
// anything else is refused and left alone.
SiteMakeReport makeContentSite(const std::filesystem::path& contentDir, const std::filesystem::path& outDir,
                               const SiteMakeOptions& options);

}  // namespace kalimo::launcher
