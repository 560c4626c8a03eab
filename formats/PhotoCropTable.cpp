#include "formats/PhotoCropTable.h"

#include "core/ConfigStore.h"
#include "core/FileIO.h"
#include "core/IniDocument.h"
#include "core/TextCodec.h"
#include "formats/IniIndex.h"
#include "formats/SceneScript.h"
#include "formats/ValueParsers.h"
#include "formats/AlbumContainer.h"
#include "formats/PhotoExif.h"
#include "platform/JpegCodec.h"
#include "platform/JpegSize.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <vector>

namespace kalimo {
namespace fs = std::filesystem;

namespace {

const char* kSection = "PHOTO";

std::string key(int number, const char* suffix) { return std::to_string(number) + suffix; }

bool equalsNoCaseAscii(std::string_view a, std::string_view b) { return equalsNoCase(a, b); }

std::string formatRect(Rect16 r) {
    char text[64];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", r.x, r.y, r.w, r.h);
    return text;
}

}  // namespace

bool cropTableCanList(const std::string& name) {
    if (name.size() < 5) return false;
    if (!equalsNoCaseAscii(std::string_view(name).substr(0, 3), "T__")) return false;
    if (!equalsNoCaseAscii(std::string_view(name).substr(name.size() - 4), ".jpg")) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return false;
    char last = name[name.size() - 5];  // end of the stored value
    if (last == ' ') return false;
    return gbToUtf8(utf8ToGb(name)) == name;
}

PhotoCropTable PhotoCropTable::parse(std::string_view stored) {
    IniIndex ini = IniIndex::parseStored(stored);
    auto text = [&](const std::string& section, const std::string& k) {
        const std::string* v = ini.find(section, k);
        return v ? *v : std::string();
    };
    PhotoCropTable table;
    const std::string* count = ini.find(kSection, "COUNT");
    table.count = std::clamp(count ? leadingInt(*count) : 0, 0, kMaxAlbumPhotos);
    const std::string* order = ini.find(kSection, kCropOrderKey);
    table.order = order && leadingInt(*order) == 1 ? PhotoOrder::Date : PhotoOrder::Name;
    for (int i = 1; i <= table.count; ++i) {
        CropEntry& e = table.entries[std::size_t(i - 1)];
        e.file = text(kSection, key(i, "_FILE"));
        e.scaleText = text(kSection, key(i, "_SCALE"));
        e.srcText = text(kSection, key(i, "_SRC"));
        e.scale = leadingInt(e.scaleText) != 0 ? 1 : 0;
        e.src = toRect(parseQuad(e.srcText));
        if (e.src.w == 0) e.src = e.scale == 0 ? kLoadLandscapeCrop : kLoadPortraitCrop;
    }
    for (int i = 1; i <= kMaxCaptionLines; ++i)
        table.captions[std::size_t(i - 1)] = text("CONTENTS", "CONTENTS_" + std::to_string(i));
    return table;
}

PhotoCropTable PhotoCropTable::load(const fs::path& file, FileReadStatus* status) {
    auto bytes = readWholeFile(file, kMaxIniBytes, status);
    if (!bytes) return {};
    return parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

std::optional<std::string> albumPhotoProblem(std::span<const std::uint8_t> bytes) {
    jpeg::DecodedImage image;
    std::string error;
    if (jpeg::decode(bytes.data(), bytes.size(), image, &error)) return std::nullopt;
    return error.empty() ? std::string("not a JPEG picture") : error;
}

void applyCropTable(const PhotoCropTable& table, SceneModel& model) {
    model.photoCount = static_cast<std::uint8_t>(std::clamp(table.count, 0, kMaxAlbumPhotos));
    for (int i = 0; i < kMaxAlbumPhotos; ++i) {
        PhotoEntry& p = model.photos[std::size_t(i)];
        p = PhotoEntry{};
        if (i < model.photoCount) {
            p.scale = table.entries[std::size_t(i)].scale;
            p.src = table.entries[std::size_t(i)].src;
        }
    }
}

bool nextCaption(const PhotoCropTable& table, int& cursor, CaptionLine& out) {
    for (int n = std::max(cursor, 0) + 1; n <= kMaxCaptionLines; ++n) {
        const std::string& line = table.captions[std::size_t(n - 1)];
        if (line.empty()) continue;
        out = parseCaptionLine(line);
        cursor = n;
        return true;
    }
    return false;
}

bool setPhotoCrop(const fs::path& directory, int number, std::string_view file, int orientation, Rect16 crop) {
    if (number < 1 || number > kMaxAlbumPhotos) return false;
    ConfigStore store(directory / kCropTableFile);
    return store.update([&](IniDocument& doc) {
        doc.set(kSection, key(number, "_FILE"), file);
        doc.set(kSection, key(number, "_SCALE"), std::to_string(orientation));
        doc.set(kSection, key(number, "_SRC"), formatRect(crop));
    });
}

fs::path cropEntryPhoto(const fs::path& directory, std::string_view name) {
    const fs::path exact = directory / (std::string(name) + ".jpg");
    std::error_code ec;
    if (fs::is_regular_file(fs::status(exact, ec))) return exact;
    std::string best;
    fs::directory_iterator it(directory, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string file = it->path().filename().string();
        if (file.size() != name.size() + 4 || std::string_view(file).substr(0, name.size()) != name) continue;
        if (!equalsNoCaseAscii(std::string_view(file).substr(name.size()), ".jpg")) continue;
        std::error_code statError;
        if (!fs::is_regular_file(it->status(statError)) || statError) continue;
        if (best.empty() || file < best) best = file;  // the same choice every time
    }
    return best.empty() ? exact : directory / best;
}

std::string photoDateTaken(const fs::path& file) {
    // The EXIF segment comes before the picture data and is at most 64 KiB long.
    std::vector<std::uint8_t> head(256 * 1024);
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    in.read(reinterpret_cast<char*>(head.data()), std::streamsize(head.size()));
    head.resize(std::size_t(std::max<std::streamsize>(in.gcount(), 0)));
    return exif::readTiff(exif::jpegExifBlock(head)).date();
}

RebuildResult rebuildCropTable(const fs::path& directory, std::optional<PhotoOrder> order) {
    RebuildResult result;
    std::error_code ec;
    if (!fs::is_directory(directory, ec)) {
        result.error = "not a directory: " + directory.string();
        return result;
    }

    // Candidates by name first (cheap), then headers in name order until 50 fit: the same
    // directory always gives the same table.
    struct Candidate {
        std::string name;    // as on disk (UTF-8)
        std::string stored;  // in the stored code page, the sort key
        int orientation = 0;
        std::string date;    // by date only: the date taken, empty when unknown
    };
    std::vector<Candidate> candidates;
    fs::directory_iterator it(directory, ec);
    if (ec) {
        result.error = "cannot list " + directory.string() + ": " + ec.message();
        return result;
    }
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        // Plain files only: no folders, and no links that might lead out of the directory.
        std::error_code statError;
        if (!fs::is_regular_file(it->symlink_status(statError)) || statError) continue;
        std::string name = it->path().filename().string();
        if (!cropTableCanList(name)) continue;
        candidates.push_back({name, utf8ToGb(name), 0, {}});
    }
    if (ec) {  // a partial listing would drop photos from the table
        result.error = "cannot list " + directory.string() + ": " + ec.message();
        return result;
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.stored < b.stored; });

    const fs::path tableFile = directory / kCropTableFile;
    const PhotoOrder chosen = order ? *order : PhotoCropTable::load(tableFile).order;
    if (chosen == PhotoOrder::Date) {
        // Dated photos first, oldest first; equal dates and undated photos keep the name order.
        for (auto& c : candidates) c.date = photoDateTaken(directory / c.name);
        std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            if (a.date.empty() != b.date.empty()) return b.date.empty();
            return a.date < b.date;
        });
    }

    std::vector<Candidate> kept;
    for (auto& c : candidates) {
        if (kept.size() == std::size_t(kMaxAlbumPhotos)) break;
        // Only photos the album maker will take and the player will show: the header's size is
        // not enough, a truncated file keeps it.
        auto bytes = readWholeFile(directory / c.name, container::kMaxItemBytes);
        if (!bytes) continue;
        auto size = platform::jpegSize(bytes->data(), bytes->size());
        if (!size || size->height != 768) continue;
        if (size->width == 1024) c.orientation = 0;
        else if (size->width == 576) c.orientation = 1;
        else continue;
        if (albumPhotoProblem(*bytes)) continue;
        kept.push_back(c);
    }

    // The same lock as single-crop writes, so that a click in the configurator is never lost.
    FileWriteLock lock(tableFile);
    FileReadStatus oldStatus;
    PhotoCropTable old = PhotoCropTable::load(tableFile, &oldStatus);
    // A table that is there but cannot be read (a FIFO, no permission) is not replaced; a damaged
    // or oversized one is what a rebuild is for.
    if (oldStatus.problem == FileReadProblem::NotRegular || oldStatus.problem == FileReadProblem::System) {
        result.error = cannotRead(tableFile, oldStatus);
        return result;
    }

    IniDocument doc;
    doc.set(kSection, "COUNT", std::to_string(kept.size()));
    if (chosen == PhotoOrder::Date) doc.set(kSection, kCropOrderKey, "1");
    for (std::size_t t = 0; t < kept.size(); ++t) {
        int number = int(t + 1);
        const Candidate& c = kept[t];
        std::string stem = c.name.substr(0, c.name.size() - 4);
        std::string scale = std::to_string(c.orientation);
        std::string src = formatRect(c.orientation == 0 ? kNewLandscapeCrop : kNewPortraitCrop);
        for (int i = 0; i < old.count; ++i) {
            const CropEntry& e = old.entries[std::size_t(i)];
            if (e.file != stem) continue;
            if (e.scaleText == scale) src = e.srcText;
            break;
        }
        doc.set(kSection, key(number, "_FILE"), stem);
        doc.set(kSection, key(number, "_SCALE"), scale);
        doc.set(kSection, key(number, "_SRC"), src);
    }
    // The table is replaced in one step; a working copy left by an older rebuild goes away.
    std::string why;
    if (!writeFileAtomic(tableFile, utf8ToGb(doc.serialize()), &why)) {
        result.error = "cannot write " + tableFile.string() + ": " + why;
        return result;
    }
    removeQuietly(directory / kCropTableTempFile);
    result.ok = true;
    result.count = int(kept.size());
    return result;
}

}  // namespace kalimo
