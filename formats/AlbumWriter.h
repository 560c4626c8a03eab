#pragma once
// Writing album parts: appending a user's photos, crop table and music to a template part, and
// the album maker's whole "make" step on a photo directory (used by the dialog and by kalimo-tool).

#include "core/FileIO.h"
#include "formats/AlbumContainer.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kalimo {

struct AlbumPartItem {
    ItemKind kind;
    std::uint8_t tag;
    std::span<const std::uint8_t> data;
};

enum class AlbumFlavor { Album, Network };

// Builds a whole album file: the template part (exactly the bytes up to template data offset +
// template data length; anything after it, such as an older album part, must already be cut off)
// followed by a fresh album directory and the items stored back to back. Header fields and the
// header check are updated; the template directory stays as it is. An album directory is guarded
// by a kind-3 check, a network album's by a kind-4 check over the same range.
// Nothing is returned when the part would break the format's capacities (error says why).
std::optional<Bytes> buildAlbumFile(std::span<const std::uint8_t> templatePart,
                                    std::span<const AlbumPartItem> items, AlbumFlavor flavor,
                                    std::string* error = nullptr);

// The album maker's "make": template + photo directory (with its "Photo.ini") + optional music
// and caption file -> album file, written atomically. Dialog-only checks (album name, overwrite
// question, the MP3 check process) are the caller's.
struct AlbumMakeRequest {
    std::filesystem::path templateFile;
    std::filesystem::path photoDir;
    std::filesystem::path musicFile;    // empty: no music
    std::filesystem::path captionFile;  // empty: no caption lines
    std::filesystem::path outputFile;
};

enum class AlbumMakeError {
    None,
    NoTemplate,     // focus: template field
    NoPhotoDir,     // focus: photo directory field
    NoPhotos,       // crop table lists no usable photo
    NoMusic,        // focus: music field
    BadTemplate,
    BadCropTable,   // a listed photo is missing or its name is not a plain file name
    CannotRead,
    NoCropTable,
    MusicMissing,
    TooLarge,
    CannotWrite,
    BadPhoto,       // a listed photo does not decode completely (detail says why)
};

struct AlbumMakeResult {
    AlbumMakeError error = AlbumMakeError::None;
    std::string message;  // the message to show (success or failure), UTF-8
    std::string detail;   // technical reason when there is one (e.g. why the template is bad)
    std::size_t photoCount = 0;
    std::size_t entryCount = 0;
    bool ok() const { return error == AlbumMakeError::None; }
};

AlbumMakeResult makeAlbum(const AlbumMakeRequest& request);
// The network variant: template checks not required, crop table stored plain without captions,
// music only when it ends in .mp3 or .wav (otherwise left out silently).
AlbumMakeResult makeNetworkAlbum(const AlbumMakeRequest& request);

// Crop-table copy stored in an album: the caption lines CONTENTS_1 … CONTENTS_20 of the caption
// file, empty ones skipped, renumbered from 1 into section CONTENTS of the copy; COUNT set to the
// number of photos actually stored. Text is GB18030 in and out. Returns the bytes unchanged when
// nothing needs changing.
Bytes mergeCropTable(std::span<const std::uint8_t> photoIni, const std::vector<std::string>& captionLines,
                     bool replaceCaptions, int storedPhotos);

}  // namespace kalimo
