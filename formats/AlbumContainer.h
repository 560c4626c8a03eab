#pragma once
// The single-file album format: a template part (header, template directory, template items)
// optionally followed by an album part (album directory, the user's photos, crop table, music).
// Used for templates (.ef_), albums (.sc_), network templates (.nef_) and network albums (.nsc_).
//
// The reader trusts nothing it reads: besides the check values it verifies that every header
// field, entry count, offset and length fits the file and the format's capacities, so that an
// item handed out always lies inside the buffer.

#include "core/FileIO.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kalimo {

namespace container {
// Header (offsets from the start of the file).
inline constexpr std::size_t kAlbumFlagAt = 151;
inline constexpr std::size_t kTemplateDataOffsetAt = 156;
inline constexpr std::size_t kAlbumDirOffsetAt = 160;
inline constexpr std::size_t kAlbumDataOffsetAt = 164;
inline constexpr std::size_t kTemplateDataLengthAt = 421;
inline constexpr std::size_t kAlbumDirLengthAt = 425;
inline constexpr std::size_t kAlbumDataLengthAt = 429;
inline constexpr std::size_t kHeaderCheckedBytes = 994;
inline constexpr std::size_t kHeaderCheckAt = 994;

// Template directory block.
inline constexpr std::size_t kTemplateDirAt = 1107;
inline constexpr std::size_t kTemplateKindsAt = 1428;
inline constexpr std::size_t kTemplateLengthsAt = 1770;
inline constexpr std::size_t kTemplateOffsetsAt = 2655;
inline constexpr std::size_t kTemplateCountAt = 3135;
inline constexpr std::size_t kTemplateDirCheckedBytes = 2392;
inline constexpr std::size_t kTemplateDirCheckAt = 3499;
inline constexpr std::size_t kTemplateDataOffset = 3612;  // fixed; the header copy is not trusted
inline constexpr std::size_t kMaxTemplateEntries = 120;

// Album directory block (offsets relative to its start).
inline constexpr std::size_t kAlbumDirSize = 2318;
inline constexpr std::size_t kAlbumOffsetsRel = 291;
inline constexpr std::size_t kAlbumTagsRel = 1044;
inline constexpr std::size_t kAlbumLengthsRel = 1144;
inline constexpr std::size_t kAlbumKindsRel = 1544;
inline constexpr std::size_t kAlbumCountRel = 1961;
inline constexpr std::size_t kAlbumDirCheckedBytes = 2205;
inline constexpr std::size_t kAlbumDirCheckRel = 2205;
inline constexpr std::size_t kMaxAlbumEntries = 100;

// Size limits: a whole file, one item of an album, one item of a network album.
inline constexpr std::size_t kMaxFileBytes = 0x5000000;         // 80 MiB
inline constexpr std::size_t kMaxItemBytes = 0x2800000;         // 40 MiB
inline constexpr std::size_t kMaxNetworkItemBytes = 0x3C00000;  // 60 MiB

// Little-endian field access; callers make sure the field lies inside the buffer.
inline std::uint16_t readU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::int32_t readI32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) |
                                     (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24));
}
inline void writeU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void writeI32(std::uint8_t* p, std::int32_t v) {
    auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}
}  // namespace container

// Kinds of item.
enum class ItemKind : std::uint8_t {
    Animation = 120,
    Background = 121,
    Frame = 122,
    SceneScript = 123,  // scrambled with kSceneScriptAddend
    Photo = 137,
    CropTable = 138,  // scrambled with kCropTableAddend
    Music = 139,
    NetworkPhoto = 201,
    NetworkCropTable = 202,  // stored plain
    NetworkMp3 = 203,
    NetworkWav = 204,
};

// What a file is meant to be; the format has no magic number, only the extension tells.
enum class ContainerType {
    Template,         // .ef_: checks 1 and 2
    Album,            // .sc_: checks 1, 2 and 3
    NetworkTemplate,  // .nef_: checks 1 and 2
    NetworkAlbum,     // .nsc_: checks 1 and 4 (the template directory is copied unchecked)
};
// By extension, case-insensitive: .ef_, .nef_, .nsc_; anything else is taken as an album.
ContainerType containerTypeFor(const std::filesystem::path& file);
const char* containerTypeName(ContainerType type);

struct ContainerEntry {
    std::uint8_t kind = 0;
    std::uint8_t tag = 0;     // album directory only; written, never interpreted
    std::size_t offset = 0;   // from the start of the file
    std::size_t length = 0;
};

class AlbumContainer {
public:
    // Verifies the bytes as the given type; on failure returns nothing and, if `error` is given,
    // stores a one-line reason there.
    static std::optional<AlbumContainer> parse(Bytes bytes, ContainerType type, std::string* error = nullptr);
    static std::optional<AlbumContainer> verifyTemplate(Bytes bytes, std::string* error = nullptr) {
        return parse(std::move(bytes), ContainerType::Template, error);
    }
    static std::optional<AlbumContainer> verifyAlbum(Bytes bytes, std::string* error = nullptr) {
        return parse(std::move(bytes), ContainerType::Album, error);
    }
    // Reads the whole file (at most 80 MiB) and verifies it.
    static std::optional<AlbumContainer> load(const std::filesystem::path& file, ContainerType type,
                                              std::string* error = nullptr);
    // Verifies the open file from its header and directories alone, without reading its items:
    // the same checks as load. Items are then read from `fd` (which the caller keeps open) by
    // itemCopy, sceneScript and cropTable; itemBytes, music and image have nothing to show.
    static std::optional<AlbumContainer> readDirectories(int fd, ContainerType type, std::string* error = nullptr);

    ContainerType type() const { return type_; }
    bool hasAlbumPart() const { return type_ == ContainerType::Album || type_ == ContainerType::NetworkAlbum; }
    const Bytes& bytes() const { return bytes_; }
    // Header byte 151 equals 1.
    bool albumFlag() const { return albumFlag_; }
    // Template data offset + template data length: where an album part begins (or would begin).
    std::size_t templatePartEnd() const { return templatePartEnd_; }

    const std::vector<ContainerEntry>& templateEntries() const { return templateEntries_; }
    const std::vector<ContainerEntry>& albumEntries() const { return albumEntries_; }
    // An item inside the bytes held (empty for a container read by readDirectories).
    std::span<const std::uint8_t> itemBytes(const ContainerEntry& entry) const {
        if (entry.offset > bytes_.size() || entry.length > bytes_.size() - entry.offset) return {};
        return {bytes_.data() + entry.offset, entry.length};
    }
    // A copy of an item, from the bytes held or from the file; nothing when it cannot be read.
    std::optional<Bytes> itemCopy(const ContainerEntry& entry) const;
    // The item's entry.length bytes into `out`; false when the file no longer holds them (cut
    // short since it was verified).
    bool readItemInto(const ContainerEntry& entry, std::uint8_t* out) const;

    // Finding items. Template kinds (120-123) are looked up in the template directory, all others
    // in the album directory.
    const ContainerEntry* findFirst(ItemKind kind) const;
    const ContainerEntry* findLast(ItemKind kind) const;
    const ContainerEntry* findNth(ItemKind kind, std::size_t k) const;  // k counts from 0
    std::size_t count(ItemKind kind) const;

    // The scene script text as written by its author (last kind-123 entry, unscrambled).
    std::optional<Bytes> sceneScript() const;
    // The crop table with caption lines (last kind-138 entry, unscrambled; kind 202 in a network album).
    std::optional<Bytes> cropTable() const;
    // The music file: first kind-139 entry (first 203 or 204 in a network album).
    const ContainerEntry* musicEntry() const;
    std::optional<std::span<const std::uint8_t>> music() const;
    // Image k (from 0) of a kind: backgrounds, animations, frames or photos.
    std::optional<std::span<const std::uint8_t>> image(ItemKind kind, std::size_t k) const;

private:
    AlbumContainer() = default;
    const std::vector<ContainerEntry>& directoryFor(ItemKind kind) const;
    // The album directory block of the file at `dir` (kAlbumDirSize bytes), or null.
    using AlbumDirAt = std::function<const std::uint8_t*(std::size_t dir)>;
    // The checks of every type on the header at `p` (the whole file, or at least its first
    // kTemplateDataOffset bytes) of a file of `size` bytes.
    static std::optional<AlbumContainer> verify(const std::uint8_t* p, std::size_t size, ContainerType type,
                                                const AlbumDirAt& albumDirAt, std::string* error);

    Bytes bytes_;
    int fd_ = -1;   // items are read from here when bytes_ does not hold them
    bool albumFlag_ = false;
    ContainerType type_ = ContainerType::Album;
    std::size_t templatePartEnd_ = 0;
    std::vector<ContainerEntry> templateEntries_;
    std::vector<ContainerEntry> albumEntries_;
};

}  // namespace kalimo
