#pragma once
// The photo crop table ("Photo.ini") of a photo directory: which converted photos ("T__*.jpg",
// exactly 1024×768 or 576×768) may go into an album, their orientation and the square each small
// photo slot shows. The copy stored in an album also carries the caption lines.

#include "formats/SceneModel.h"
#include "platform/RegularFile.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kalimo {

inline constexpr const char* kCropTableFile = "Photo.ini";
inline constexpr const char* kCropTableTempFile = "Photo_Tmp.ini";

// Crops written when a photo first enters the table.
inline constexpr Rect16 kNewLandscapeCrop{212, 84, 600, 600};
inline constexpr Rect16 kNewPortraitCrop{38, 100, 500, 500};
// Crops used when loading an album whose table has none (width 0 or no key).
inline constexpr Rect16 kLoadLandscapeCrop{162, 34, 700, 700};
inline constexpr Rect16 kLoadPortraitCrop{38, 132, 500, 500};

struct CropEntry {
    std::string file;       // %d_FILE: name in the directory without ".jpg" (UTF-8); empty = none
    std::string scaleText;  // %d_SCALE as written ("0" landscape, "1" portrait)
    std::string srcText;    // %d_SRC as written
    std::uint8_t scale = 0; // 0 landscape, 1 portrait (any value but 0 reads as portrait)
    Rect16 src;             // the crop, or the loading default when its width is 0 or it is missing
};

// The order of the table's photos: by file name, or by the date taken their EXIF gives (photos
// without one after the dated ones, by name). Stored as `ORDER` = "1" for the date; the name
// order writes no key.
enum class PhotoOrder { Name = 0, Date = 1 };
inline constexpr const char* kCropOrderKey = "ORDER";

struct PhotoCropTable {
    PhotoOrder order = PhotoOrder::Name;
    int count = 0;                                          // COUNT, 0 … 50
    std::array<CropEntry, kMaxAlbumPhotos> entries{};       // 1 … count
    std::array<std::string, kMaxCaptionLines> captions{};   // CONTENTS_1 … CONTENTS_20 (UTF-8)

    // The table from bytes as stored (GB18030). Never fails: missing keys read as defaults.
    static PhotoCropTable parse(std::string_view stored);
    // The table of a file; a missing, unreadable or oversized file reads as an empty table
    // (*status says why).
    static PhotoCropTable load(const std::filesystem::path& file, platform::FileReadStatus* status = nullptr);
};

// Why a photo's bytes cannot go into an album, or nothing when they decode completely: the
// player refuses a whole album for one photo it cannot decode (a truncated camera file whose
// header still gives its full size, for one).
std::optional<std::string> albumPhotoProblem(std::span<const std::uint8_t> bytes);

// Puts the table's photos into the model: photoCount and photos[0 … count-1] (used flags cleared).
void applyCropTable(const PhotoCropTable& table, SceneModel& model);

// The next non-empty caption line after `cursor` (0 … 20); moves the cursor to it. False when
// none is left (cursor and `out` unchanged).
bool nextCaption(const PhotoCropTable& table, int& cursor, CaptionLine& out);

// Writes entry `number` (1-based) of the directory's table: %d_FILE, %d_SCALE and %d_SRC as
// "x,y,w,h". False when the number is out of range or the file could not be written.
bool setPhotoCrop(const std::filesystem::path& directory, int number, std::string_view file,
                  int orientation, Rect16 crop);

// The photo file of entry name `name` in `directory`: "<name>.jpg" when it exists, else the
// regular file "<name>" + ".jpg" in another letter case (cameras write ".JPG"); the ".jpg" path
// when there is neither.
std::filesystem::path cropEntryPhoto(const std::filesystem::path& directory, std::string_view name);

// A file name the table can list and the album maker can open again: "T__…" + ".jpg" in any
// letter case, text that survives the stored code page, and nothing an INI line would lose
// (control characters, a blank at the end of the value).
bool cropTableCanList(const std::string& name);

struct RebuildResult {
    bool ok = false;
    int count = 0;          // photos listed
    std::string error;      // when !ok
};

// The date taken (EXIF DateTimeOriginal, else DateTime, "YYYY:MM:DD HH:MM:SS") of a JPEG file,
// read from its first segments only; empty when it has none.
std::string photoDateTaken(const std::filesystem::path& file);

// Scans the directory for photos that may go into an album (1024×768 or 576×768 JPEG files that
// decode completely) and writes a fresh table: the first 50 suitable files in the order (by name:
// byte-wise in the stored code page; by date: oldest first, undated ones after in name order),
// keeping the crop of every photo already listed with the same name and orientation, the
// new-photo default otherwise. With no order given the table keeps the one it has. The table is
// replaced atomically: the directory always holds the old or the new one.
RebuildResult rebuildCropTable(const std::filesystem::path& directory, std::optional<PhotoOrder> order = std::nullopt);

}  // namespace kalimo
