#pragma once
// Building template files (.ef_, .nef_) from a folder of pictures and a scene script, for
// template authors. The folder layout is described in docs/TEMPLATES.md.

#include "core/FileIO.h"
#include "formats/AlbumContainer.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kalimo {

struct TemplateItem {
    ItemKind kind;
    std::span<const std::uint8_t> data;  // stored as given (the scene script already scrambled)
};

// A template file holding the items in the given order, with valid header and directory checks.
std::optional<Bytes> buildTemplateFile(std::span<const TemplateItem> items, std::string* error = nullptr);

struct TemplatePackResult {
    bool ok = false;
    std::string error;                  // one line, when !ok
    std::vector<std::string> warnings;  // packed all the same
    std::size_t backgrounds = 0, animations = 0, frames = 0;
};

// Why a picture's bytes do not decode completely, or nothing when they do.
using PictureCheck = std::function<std::optional<std::string>(std::span<const std::uint8_t>)>;

// Packs DIR (ScreenSave.ini, bg_N, anim_N, frame_N pictures) into `out`, written atomically. A
// picture that `check` finds undecodable is refused, naming it: the player would show nothing in
// its place. Without a check, JPEG pictures are decoded here and the others taken as they are.
TemplatePackResult packTemplate(const std::filesystem::path& dir, const std::filesystem::path& out,
                                const PictureCheck& check = {});

// File-name extension for a picture's bytes (".jpg", ".bmp", ".gif"), ".bin" when unknown.
const char* pictureExtension(std::span<const std::uint8_t> bytes);

}  // namespace kalimo
