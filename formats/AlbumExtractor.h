#pragma once
// Looking into a verified container: a readable item table and extraction of its items into a
// folder under names chosen here (never taken from the file).

#include "formats/AlbumContainer.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kalimo {

// What an item kind is, in a few words ("background", "scene script", ...).
const char* itemKindName(std::uint8_t kind);

// Summary and one line per directory entry.
std::string describeContainer(const AlbumContainer& container);

struct ExtractResult {
    bool ok = false;
    std::string error;
    std::vector<std::string> written;  // file names inside the folder, in writing order
};

// Writes the items into `dir` (created if missing): "ScreenSave.ini" (unscrambled), bg_N, anim_N and
// frame_N pictures, "Photo.ini" (unscrambled), photo_N.jpg and music.mp3 / music.wav. Picture
// extensions follow the bytes (.jpg, .bmp, .gif, else .bin). Items a reader would not use (a
// scene script or crop table overridden by a later entry, a second music file) are left out.
ExtractResult extractContainer(const AlbumContainer& container, const std::filesystem::path& dir);

}  // namespace kalimo
