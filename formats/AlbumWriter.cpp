#include "formats/AlbumWriter.h"

#include "core/ConfigStore.h"
#include "core/IniDocument.h"
#include "core/TextCodec.h"
#include "formats/Checksum.h"
#include "formats/PhotoCropTable.h"

#include <cstdio>
#include <string_view>

namespace kalimo {

using namespace container;
namespace fs = std::filesystem;

namespace {

constexpr std::uint8_t kAlbumTag = 137;
constexpr std::uint8_t kNetworkTag = 101;

const char* const kMsgNoTemplate = "请选择相册模板文件！";
const char* const kMsgNoPhotoDir = "请选择相片目录！";
const char* const kMsgNoPhotos = "相片目录可用图片总数为0, 操作失败!";
const char* const kMsgNoMusic = "请选择MP3文件！";
const char* const kMsgBadTemplate = "相册模板格式错误, 操作失败!";
const char* const kMsgBadCropTable = "配置文件中数据错误，请重新生成配置!  ";
const char* const kMsgCannotOpen = "文件打开失败!  ";
const char* const kMsgNotFound = "文件不存在!  ";
const char* const kMsgMusicMissing = "MP3文件中数据错误，请重新生成配置!  ";
const char* const kMsgItemTooLarge = "文件太大, 操作失败!  ";
const char* const kMsgAlbumTooLarge = "相册文件太大(超过80MB), 操作失败!";
const char* const kMsgCannotWrite = "文件保存失败!  ";
const char* const kMsgBadPhoto = "相片文件已损坏, 无法解码: ";
const char* const kMsgDone = "相册制作成功, 请在屏保主界面选择文件预览!";
const char* const kMsgNetworkDone = "相册制作成功!";

AlbumMakeResult failure(AlbumMakeError error, std::string message, std::string detail = {}) {
    AlbumMakeResult result;
    result.error = error;
    result.message = std::move(message);
    result.detail = std::move(detail);
    return result;
}

std::string lower(std::string text) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A crop-table name must stay a plain file name inside the photo directory.
bool isPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == '\0') return false;
    return true;
}

// Reads an item file, telling a missing file, an oversized one and an unreadable one apart.
enum class ItemRead { Ok, Missing, TooLarge, Unreadable };
struct ItemReadResult {
    ItemRead status = ItemRead::Ok;
    std::string reason;  // the system's words, when Unreadable
};
ItemReadResult readItemFile(const fs::path& file, std::size_t limit, Bytes& out) {
    FileReadStatus status;
    auto bytes = readWholeFile(file, limit, &status);
    if (bytes) {
        out = std::move(*bytes);
        return {};
    }
    switch (status.problem) {
        case FileReadProblem::Missing: return {ItemRead::Missing, status.reason()};
        case FileReadProblem::TooLarge: return {ItemRead::TooLarge, status.reason()};
        default: return {ItemRead::Unreadable, status.reason()};
    }
}

AlbumMakeResult readFailure(const ItemReadResult& read, const fs::path& file, const std::string& missingMessage,
                            AlbumMakeError missingError, std::size_t limit) {
    switch (read.status) {
        case ItemRead::Missing:
            return failure(missingError, missingMessage, "missing " + file.string());
        case ItemRead::TooLarge:
            return failure(AlbumMakeError::TooLarge, kMsgItemTooLarge + file.string(),
                           "larger than " + std::to_string(limit >> 20) + " MiB");
        default:
            return failure(AlbumMakeError::CannotRead, kMsgCannotOpen + file.string(), read.reason);
    }
}

int cropTableCount(const IniDocument& table) {
    auto count = table.get("PHOTO", "COUNT");
    return count ? leadingInt(*count) : 0;
}

struct PhotoList {
    std::vector<Bytes> photos;
    std::optional<AlbumMakeResult> failed;
};

// The photos of the crop table in order: at most 50, an empty %d_FILE ends the list.
PhotoList readPhotos(const fs::path& dir, const PhotoCropTable& table, std::size_t limit) {
    PhotoList list;
    for (int i = 1; i <= kMaxAlbumPhotos && i <= table.count; ++i) {
        const std::string& name = table.entries[std::size_t(i - 1)].file;
        if (name.empty()) break;
        if (!isPlainFileName(name)) {
            list.failed = failure(AlbumMakeError::BadCropTable, kMsgBadCropTable,
                                  std::to_string(i) + "_FILE is not a file name");
            return list;
        }
        const fs::path file = cropEntryPhoto(dir, name);
        Bytes bytes;
        if (auto read = readItemFile(file, limit, bytes); read.status != ItemRead::Ok) {
            list.failed = readFailure(read, file, kMsgBadCropTable, AlbumMakeError::BadCropTable, limit);
            return list;
        }
        // One photo the player cannot decode makes it refuse the whole album.
        if (auto problem = albumPhotoProblem(bytes)) {
            list.failed = failure(AlbumMakeError::BadPhoto, kMsgBadPhoto + file.string(), *problem);
            return list;
        }
        list.photos.push_back(std::move(bytes));
    }
    return list;
}

// Checks shared by both makers, in the dialog's order.
std::optional<AlbumMakeResult> checkRequest(const AlbumMakeRequest& request, PhotoCropTable& table) {
    std::error_code ec;
    if (request.templateFile.empty() || !fs::is_regular_file(request.templateFile, ec))
        return failure(AlbumMakeError::NoTemplate, kMsgNoTemplate);
    if (request.photoDir.empty()) return failure(AlbumMakeError::NoPhotoDir, kMsgNoPhotoDir);
    if (!fs::is_directory(request.photoDir, ec))
        return failure(AlbumMakeError::NoPhotoDir,
                       request.photoDir.string() + "\r\n目录里没有可用的图片！\r\n\r\n(只支持尺寸1024*768、576*768以上图片！)  ");
    const fs::path iniFile = request.photoDir / kCropTableFile;
    FileReadStatus status;
    table = PhotoCropTable::load(iniFile, &status);
    if (!status.ok() && status.problem != FileReadProblem::Missing)
        return failure(AlbumMakeError::CannotRead, kMsgCannotOpen + iniFile.string(), status.reason());
    if (table.count <= 0) return failure(AlbumMakeError::NoPhotos, kMsgNoPhotos);
    return std::nullopt;
}

}  // namespace

namespace {

// The parts of an album file that are not the items' own bytes: the fixed header (with the album
// fields and its check updated), the rest of the template part as it is, and the album directory.
struct AlbumHead {
    Bytes header;                               // kTemplateDataOffset bytes
    std::span<const std::uint8_t> templateRest;
    Bytes directory;                            // kAlbumDirSize bytes
    std::size_t total = 0;
    std::vector<std::span<const std::uint8_t>> parts(std::span<const AlbumPartItem> items) const {
        std::vector<std::span<const std::uint8_t>> out{header, templateRest, directory};
        for (const auto& item : items) out.push_back(item.data);
        return out;
    }
};

std::optional<AlbumHead> buildAlbumHead(std::span<const std::uint8_t> templatePart,
                                        std::span<const AlbumPartItem> items, AlbumFlavor flavor, std::string* error) {
    auto fail = [&](std::string reason) -> std::optional<AlbumHead> {
        if (error) *error = std::move(reason);
        return std::nullopt;
    };
    if (templatePart.size() < kTemplateDataOffset) return fail("template part is shorter than its fixed header");
    if (items.size() > kMaxAlbumEntries) return fail("more than 100 album items");
    const std::size_t itemLimit = flavor == AlbumFlavor::Network ? kMaxNetworkItemBytes : kMaxItemBytes;
    std::size_t dataLength = 0;
    for (const auto& item : items) {
        if (item.data.size() > itemLimit) return fail("an item is larger than " + std::to_string(itemLimit >> 20) + " MiB");
        dataLength += item.data.size();
    }
    const std::size_t dir = templatePart.size();
    AlbumHead head;
    head.total = dir + kAlbumDirSize + dataLength;
    if (head.total > kMaxFileBytes) return fail("the album would be larger than 80 MiB");

    head.directory.assign(kAlbumDirSize, 0);
    std::uint8_t* block = head.directory.data();
    std::size_t offset = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        writeI32(block + kAlbumOffsetsRel + 4 * i, static_cast<std::int32_t>(offset));
        block[kAlbumTagsRel + i] = items[i].tag;
        writeI32(block + kAlbumLengthsRel + 4 * i, static_cast<std::int32_t>(items[i].data.size()));
        block[kAlbumKindsRel + i] = static_cast<std::uint8_t>(items[i].kind);
        offset += items[i].data.size();
    }
    writeU16(block + kAlbumCountRel, static_cast<std::uint16_t>(items.size()));
    // A network album's directory check covers the same range as an album's; only its kind differs.
    const int kind = flavor == AlbumFlavor::Network ? kCheckNetworkDir : kCheckAlbumDir;
    writeU16(block + kAlbumDirCheckRel, computeCheck(kind, block, kAlbumDirCheckedBytes));

    head.header.assign(templatePart.begin(), templatePart.begin() + kTemplateDataOffset);
    head.templateRest = templatePart.subspan(kTemplateDataOffset);
    std::uint8_t* header = head.header.data();
    writeI32(header + kAlbumDirOffsetAt, static_cast<std::int32_t>(dir));
    writeI32(header + kAlbumDirLengthAt, static_cast<std::int32_t>(kAlbumDirSize));
    writeI32(header + kAlbumDataOffsetAt, static_cast<std::int32_t>(dir + kAlbumDirSize));
    writeI32(header + kAlbumDataLengthAt, static_cast<std::int32_t>(dataLength));
    writeU16(header + kHeaderCheckAt, computeCheck(kCheckHeader, header, kHeaderCheckedBytes));
    return head;
}

// Writes the album straight from where its pieces are held: the file is never assembled in
// memory, so making an album needs little more than the album's own size.
std::optional<AlbumMakeResult> writeAlbumParts(const fs::path& out, std::span<const std::uint8_t> templatePart,
                                               std::span<const AlbumPartItem> items, AlbumFlavor flavor) {
    std::string reason;
    auto head = buildAlbumHead(templatePart, items, flavor, &reason);
    if (!head) return failure(AlbumMakeError::TooLarge, kMsgAlbumTooLarge, reason);
    const auto parts = head->parts(items);
    if (!writeFileAtomic(out, parts, &reason))
        return failure(AlbumMakeError::CannotWrite, kMsgCannotWrite + out.string(), reason);
    return std::nullopt;
}

}  // namespace

std::optional<Bytes> buildAlbumFile(std::span<const std::uint8_t> templatePart,
                                    std::span<const AlbumPartItem> items, AlbumFlavor flavor,
                                    std::string* error) {
    auto head = buildAlbumHead(templatePart, items, flavor, error);
    if (!head) return std::nullopt;
    Bytes out;
    out.reserve(head->total);
    for (const auto& part : head->parts(items)) out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes mergeCropTable(std::span<const std::uint8_t> photoIni, const std::vector<std::string>& captionLines,
                     bool replaceCaptions, int storedPhotos) {
    const std::string_view stored(reinterpret_cast<const char*>(photoIni.data()), photoIni.size());
    IniDocument table = parseIniBytes(stored);
    const bool countChanges = cropTableCount(table) != storedPhotos;
    if (!replaceCaptions && !countChanges) return Bytes(photoIni.begin(), photoIni.end());

    // The player takes as many photos as COUNT says; it must not name photos that were not stored.
    if (countChanges) table.set("PHOTO", "COUNT", std::to_string(storedPhotos));
    if (replaceCaptions) {
        char key[32];
        int n = 0;
        for (const auto& line : captionLines) {
            if (line.empty() || n == kMaxCaptionLines) continue;
            std::snprintf(key, sizeof key, "CONTENTS_%d", ++n);
            table.set("CONTENTS", key, line);
        }
        for (int i = n + 1; i <= kMaxCaptionLines; ++i) {
            std::snprintf(key, sizeof key, "CONTENTS_%d", i);
            table.remove("CONTENTS", key);
        }
    }
    const std::string text = table.serializeStored();
    return Bytes(text.begin(), text.end());
}

AlbumMakeResult makeAlbum(const AlbumMakeRequest& request) {
    PhotoCropTable table;
    if (auto failed = checkRequest(request, table)) return *failed;
    std::error_code ec;
    const bool withMusic = !request.musicFile.empty();
    if (withMusic && !fs::is_regular_file(request.musicFile, ec)) return failure(AlbumMakeError::NoMusic, kMsgNoMusic);

    std::string reason;
    auto tmpl = AlbumContainer::load(request.templateFile, ContainerType::Template, &reason);
    if (!tmpl) return failure(AlbumMakeError::BadTemplate, kMsgBadTemplate, reason);

    PhotoList photos = readPhotos(request.photoDir, table, kMaxItemBytes);
    if (photos.failed) return *photos.failed;
    if (photos.photos.empty()) return failure(AlbumMakeError::NoPhotos, kMsgNoPhotos, "the first photo entry is empty");

    const fs::path iniFile = request.photoDir / kCropTableFile;
    Bytes ini;
    if (auto read = readItemFile(iniFile, kMaxIniBytes, ini); read.status != ItemRead::Ok)
        return readFailure(read, iniFile, kMsgNotFound + iniFile.string(), AlbumMakeError::NoCropTable,
                           kMaxIniBytes);

    std::vector<std::string> captions;
    const bool withCaptions = !request.captionFile.empty() && fs::is_regular_file(request.captionFile, ec);
    if (withCaptions) {
        const PhotoCropTable captionFile = PhotoCropTable::load(request.captionFile);
        captions.assign(captionFile.captions.begin(), captionFile.captions.end());
    }
    const Bytes cropTable = scrambleBytes(
        mergeCropTable(ini, captions, withCaptions, static_cast<int>(photos.photos.size())), kCropTableAddend);

    Bytes music;
    if (withMusic) {
        auto read = readItemFile(request.musicFile, kMaxItemBytes, music);
        if (read.status != ItemRead::Ok)
            return readFailure(read, request.musicFile, kMsgMusicMissing, AlbumMakeError::MusicMissing, kMaxItemBytes);
    }

    std::vector<AlbumPartItem> items;
    for (std::size_t i = 0; i < photos.photos.size(); ++i)
        items.push_back({ItemKind::Photo, static_cast<std::uint8_t>(kAlbumTag + i), photos.photos[i]});
    items.push_back({ItemKind::CropTable, kAlbumTag, cropTable});
    if (withMusic) items.push_back({ItemKind::Music, kAlbumTag, music});

    // An album used as a template loses its old album part here.
    const auto templatePart = std::span(tmpl->bytes()).first(tmpl->templatePartEnd());
    if (auto failed = writeAlbumParts(request.outputFile, templatePart, items, AlbumFlavor::Album)) return *failed;

    AlbumMakeResult result;
    result.message = kMsgDone;
    result.photoCount = photos.photos.size();
    result.entryCount = items.size();
    return result;
}

AlbumMakeResult makeNetworkAlbum(const AlbumMakeRequest& request) {
    PhotoCropTable table;
    if (auto failed = checkRequest(request, table)) return *failed;

    FileReadStatus templateStatus;
    auto templateBytes = readWholeFile(request.templateFile, kMaxFileBytes, &templateStatus);
    if (!templateBytes)
        return failure(AlbumMakeError::CannotRead, kMsgCannotOpen + request.templateFile.string(), templateStatus.reason());
    // The checks of a network template are not required, but its template part must still fit the file.
    const Bytes& t = *templateBytes;
    std::int64_t templateLength = t.size() >= kTemplateDataOffset ? readI32(t.data() + kTemplateDataLengthAt) : -1;
    if (templateLength < 0 || static_cast<std::uint64_t>(templateLength) > t.size() - kTemplateDataOffset)
        return failure(AlbumMakeError::BadTemplate, kMsgBadTemplate, "template data does not fit in the file");

    PhotoList photos = readPhotos(request.photoDir, table, kMaxNetworkItemBytes);
    if (photos.failed) return *photos.failed;
    if (photos.photos.empty()) return failure(AlbumMakeError::NoPhotos, kMsgNoPhotos, "the first photo entry is empty");

    const fs::path iniFile = request.photoDir / kCropTableFile;
    Bytes ini;
    if (auto read = readItemFile(iniFile, kMaxIniBytes, ini); read.status != ItemRead::Ok)
        return readFailure(read, iniFile, kMsgNotFound + iniFile.string(), AlbumMakeError::NoCropTable,
                           kMaxIniBytes);

    Bytes music;
    ItemKind musicKind = ItemKind::NetworkMp3;
    bool withMusic = false;
    std::error_code ec;
    if (!request.musicFile.empty() && fs::is_regular_file(request.musicFile, ec)) {
        const std::string name = lower(request.musicFile.filename().string());
        const bool mp3 = name.size() > 4 && name.ends_with(".mp3");
        const bool wav = name.size() > 4 && name.ends_with(".wav");
        if (mp3 || wav) {
            auto read = readItemFile(request.musicFile, kMaxNetworkItemBytes, music);
            if (read.status != ItemRead::Ok)
                return readFailure(read, request.musicFile, kMsgMusicMissing, AlbumMakeError::MusicMissing,
                                   kMaxNetworkItemBytes);
            musicKind = mp3 ? ItemKind::NetworkMp3 : ItemKind::NetworkWav;
            withMusic = true;
        }
    }

    std::vector<AlbumPartItem> items;
    for (std::size_t i = 0; i < photos.photos.size(); ++i)
        items.push_back({ItemKind::NetworkPhoto, static_cast<std::uint8_t>(kNetworkTag + i), photos.photos[i]});
    items.push_back({ItemKind::NetworkCropTable, kNetworkTag, ini});
    if (withMusic) items.push_back({musicKind, kNetworkTag, music});

    const auto templatePart = std::span(t).first(kTemplateDataOffset + static_cast<std::size_t>(templateLength));
    if (auto failed = writeAlbumParts(request.outputFile, templatePart, items, AlbumFlavor::Network)) return *failed;

    AlbumMakeResult result;
    result.message = kMsgNetworkDone;
    result.photoCount = photos.photos.size();
    result.entryCount = items.size();
    return result;
}

}  // namespace kalimo
