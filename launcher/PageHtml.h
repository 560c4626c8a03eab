#pragma once
// Pieces of HTML shared by the offline pages and the sites `kalimo-tool site make` builds: escaping,
// the page frame in the skin's colours, and the listing of a data folder.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kalimo::launcher {

// Text for HTML element content and double-quoted attribute values.
std::string htmlEscape(std::string_view text);
// Every byte but A–Z a–z 0–9 - . _ ~ as %XX (a path segment or a query value).
std::string percentEncode(std::string_view text);
// "%XX" decoded; false for a '%' not followed by two hex digits.
bool percentDecode(std::string_view text, std::string& out);
// A file name shown on a page or offered for download: control characters, ',', '/' and '\'
// become '_' (a comma would cut the name out of a download's "KIND,URL,NAME").
std::string plainFileName(std::string_view name);
// "512 B", "12.3 KB", "4.5 MB", "1.2 GB".
std::string sizeText(std::uintmax_t bytes);

// The skin colours as a style sheet of CSS variables ("skin.css"); a skin outside 1–6 is 1.
std::string skinStyleSheet(int skin);
// The layout style sheet ("kalimo.css") used when the shipped one is missing.
std::string builtInStyleSheet();

// <!DOCTYPE …> … <body class="BODYCLASS"><header>TITLE, LEAD</header><main>. `title` and `lead`
// are plain text; the document title is "Kalimo - " + title.
std::string pageStart(std::string_view title, std::string_view lead, std::string_view bodyClass);
std::string pageEnd();

// The pages that are the same for every user, shipped with the program ("pages" beside it or in
// its shared data), and their style sheet.
inline constexpr std::array<std::string_view, 4> kStaticPages{"Navigate.htm", "AppFlat.htm", "KalimoChannel.htm",
                                                              "FunChannel.htm"};
// The shipped copy of a static page or of "kalimo.css" from `shippedDir`; when it is missing or
// unreadable, a short built-in page in the same look.
std::string staticPageText(const std::filesystem::path& shippedDir, std::string_view name);

// A regular file of a data folder (links, folders and other entries are never listed).
struct FolderEntry {
    std::filesystem::path path;  // folder / name
    std::string name;            // the file name as it is on disk
    std::uintmax_t size = 0;
    std::string modified;        // "YYYY-MM-DD"
};
// The regular files of `folder` (not following links, not descending) whose name ends in one of
// `extensions` (letter case ignored, with the dot, e.g. ".sc_"), newest first, at most `limit`.
std::vector<FolderEntry> listFolder(const std::filesystem::path& folder, const std::vector<std::string>& extensions,
                                    std::size_t limit = 500);

// The extensions of pictures that can be a wallpaper.
const std::vector<std::string>& wallpaperExtensions();

}  // namespace kalimo::launcher
