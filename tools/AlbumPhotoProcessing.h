#pragma once
// The album maker's photo processing on a photo directory: every photo (JPEG, PNG, BMP, TIFF,
// WebP, HEIC) of album size or larger becomes an album photo "T__<stem>.jpg" (1024×768 landscape
// or 576×768 portrait, upright, quality 90) beside it, then the directory's crop table "Photo.ini" is rebuilt.
//
// Use: `planAlbumPhotos(dir)` gives the jobs; run them with a PhotoBatch (albumPhotoOptions()) so
// the window stays responsive and a show can pause the run; then `finishAlbumPhotos(dir, …)`
// writes the crop table and says what to tell the user. `prepareAlbumPhotos(dir)` does all three
// and blocks (scripts, tests).

#include "formats/PhotoCropTable.h"
#include "tools/PhotoBatch.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kalimo {

inline constexpr const char* kAlbumPhotoPrefix = "T__";
inline constexpr const char* kMsgNoAlbumPhotos =
    "目录内没有合适的jpg图片！\r\n\r\n只支持大于1024*768、576*768以上图片！    \r\n";
inline constexpr const char* kMsgAlbumPhotosImporting = "处理完成，图片导入中...";

struct AlbumPhotoPlan {
    std::vector<PhotoJob> jobs;           // photos to convert, in name order
    std::vector<std::string> ready;       // "T__" photos already of album size: usable as they are
    std::string error;                    // the directory could not be listed
};

// Every regular file with a photo's extension (hasPhotoExtension: ".jpg", ".png", ".heic", … in
// any letter case), in byte order of the name; nothing when the directory cannot be listed (then
// *error says why).
std::vector<std::string> listPhotoFiles(const std::filesystem::path& dir, std::string* error = nullptr);

// Every entry but a folder whose name has a photo's extension or another picture's (".gif", raw
// camera files, …), in byte order of the name, with the reason it cannot be read as a photo when
// it is no regular file ("named pipe", "dangling link", "link loop", "not a regular file") or a
// picture of a format not read (kUnsupportedFormat), so that a row can say why it was left out.
struct PhotoFileEntry {
    std::string name;
    std::string problem;  // empty: a regular file (or a link to one)
};
std::vector<PhotoFileEntry> listPhotoEntries(const std::filesystem::path& dir, std::string* error = nullptr);

// The album photo name of a source whose usual one ("T__" + stem + ".jpg") the crop table cannot
// list: bytes of a Windows archive read as GBK, other bytes that are no text and control
// characters as "_", blanks before the extension dropped. Empty when nothing listable comes of it.
std::string listableAlbumPhotoName(const std::string& sourceName);

// The name starts with "T__" in any letter case: an album photo made earlier.
bool hasAlbumPrefix(const std::string& name);

// The album photo made from a source name: "T__" + the name without its extension + ".jpg".
std::string albumPhotoName(const std::string& sourceName);

AlbumPhotoPlan planAlbumPhotos(const std::filesystem::path& dir);

struct AlbumPhotoReport {
    bool ok = false;                // the crop table lists at least one photo
    std::string message;            // to show when !ok (UTF-8)
    int converted = 0;
    int ready = 0;
    int failed = 0;
    RebuildResult table;
};

// After the jobs ran: rebuilds the crop table in `order` (none: the order the table has) and
// tells the outcome.
AlbumPhotoReport finishAlbumPhotos(const std::filesystem::path& dir, const AlbumPhotoPlan& plan,
                                   const std::vector<PhotoRow>& rows, std::optional<PhotoOrder> order = std::nullopt);

// All of it, blocking; `onRow` (may be empty) is called on worker threads as photos finish.
// `quickDecode`: see ConvertOptions.
AlbumPhotoReport prepareAlbumPhotos(const std::filesystem::path& dir, std::vector<PhotoRow>* rows = nullptr,
                                    const PhotoBatch::RowCallback& onRow = {}, bool quickDecode = false,
                                    std::optional<PhotoOrder> order = std::nullopt);

// "%d%%" of the photos done.
std::string progressText(int done, int total);

}  // namespace kalimo
