#include "formats/AlbumContainer.h"

#include "formats/Checksum.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace kalimo {

using namespace container;

namespace {

std::string format(const char* fmt, auto... args) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, fmt, args...);
    return buffer;
}

bool lowerEquals(std::string text, const char* expected) {
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text == expected;
}

bool isTemplateKind(ItemKind kind) {
    auto k = static_cast<unsigned>(kind);
    return k >= 120 && k <= 123;
}

bool fail(std::string* error, std::string reason) {
    if (error) *error = std::move(reason);
    return false;
}

// Reads one directory's entries, each checked to lie inside its data area. `kinds`, `lengths`,
// `offsets` and `tags` (null for none) point at the directory's tables.
bool readEntries(std::size_t count, std::size_t dataStart, std::size_t dataLength, std::size_t itemLimit,
                 const char* what, const std::uint8_t* kinds, const std::uint8_t* lengths, const std::uint8_t* offsets,
                 const std::uint8_t* tags, std::vector<ContainerEntry>& entries, std::string* error) {
    entries.clear();
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t kind = kinds[i];
        const std::int64_t length = readI32(lengths + 4 * i);
        const std::int64_t offset = readI32(offsets + 4 * i);
        if (offset < 0 || length < 0)
            return fail(error, format("%s entry %zu (kind %u) has a negative offset or length (%" PRId64 ", %" PRId64 ")",
                                      what, i, unsigned(kind), offset, length));
        if (offset + length > static_cast<std::int64_t>(dataLength))
            return fail(error, format("%s entry %zu (kind %u) at offset %" PRId64 " with length %" PRId64
                                      " lies outside its data area of %zu bytes",
                                      what, i, unsigned(kind), offset, length, dataLength));
        if (static_cast<std::size_t>(length) > itemLimit)
            return fail(error, format("%s entry %zu (kind %u) is %" PRId64 " bytes, more than the %zu MiB an item may have",
                                      what, i, unsigned(kind), length, itemLimit >> 20));
        ContainerEntry entry;
        entry.kind = kind;
        entry.tag = tags ? tags[i] : 0;
        entry.offset = dataStart + static_cast<std::size_t>(offset);
        entry.length = static_cast<std::size_t>(length);
        entries.push_back(entry);
    }
    return true;
}

// Reads exactly `length` bytes at `offset`; false at the file's end or on an error.
bool readAt(int fd, std::uint8_t* out, std::size_t length, std::size_t offset) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, out + done, length - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

}  // namespace

ContainerType containerTypeFor(const std::filesystem::path& file) {
    const std::string ext = file.extension().string();
    if (lowerEquals(ext, ".ef_")) return ContainerType::Template;
    if (lowerEquals(ext, ".nef_")) return ContainerType::NetworkTemplate;
    if (lowerEquals(ext, ".nsc_")) return ContainerType::NetworkAlbum;
    return ContainerType::Album;
}

const char* containerTypeName(ContainerType type) {
    switch (type) {
        case ContainerType::Template: return "template";
        case ContainerType::Album: return "album";
        case ContainerType::NetworkTemplate: return "network template";
        case ContainerType::NetworkAlbum: return "network album";
    }
    return "album";
}

std::optional<AlbumContainer> AlbumContainer::verify(const std::uint8_t* p, std::size_t size, ContainerType type,
                                                     const AlbumDirAt& albumDirAt, std::string* error) {
    const bool network = type == ContainerType::NetworkTemplate || type == ContainerType::NetworkAlbum;
    const bool withAlbum = type == ContainerType::Album || type == ContainerType::NetworkAlbum;
    const std::size_t itemLimit = network ? kMaxNetworkItemBytes : kMaxItemBytes;

    if (size > kMaxFileBytes) {
        fail(error, format("file is %zu bytes, more than the 80 MiB a %s may have", size, containerTypeName(type)));
        return std::nullopt;
    }
    if (size < kHeaderCheckAt + 2) {
        fail(error, format("file is too short for the header (%zu bytes)", size));
        return std::nullopt;
    }
    if (computeCheck(kCheckHeader, p, kHeaderCheckedBytes) != readU16(p + kHeaderCheckAt)) {
        fail(error, "header check value does not match");
        return std::nullopt;
    }
    if (size < kTemplateDataOffset) {
        fail(error, format("file is too short for the template directory (%zu bytes)", size));
        return std::nullopt;
    }
    // A network album's template directory is copied from its template without verification.
    if (type != ContainerType::NetworkAlbum &&
        computeCheck(kCheckTemplateDir, p + kTemplateDirAt, kTemplateDirCheckedBytes) != readU16(p + kTemplateDirCheckAt)) {
        fail(error, "template directory check value does not match");
        return std::nullopt;
    }

    const std::int64_t templateLength = readI32(p + kTemplateDataLengthAt);
    if (templateLength < 0 || static_cast<std::uint64_t>(templateLength) > size - kTemplateDataOffset) {
        fail(error, format("template data length %" PRId64 " does not fit in the file (%zu bytes after offset %zu)",
                           templateLength, size - kTemplateDataOffset, kTemplateDataOffset));
        return std::nullopt;
    }
    AlbumContainer result;
    result.type_ = type;
    result.albumFlag_ = p[kAlbumFlagAt] == 1;
    result.templatePartEnd_ = kTemplateDataOffset + static_cast<std::size_t>(templateLength);

    std::size_t albumCount = 0;
    std::size_t albumDataLength = 0;
    const std::size_t dir = result.templatePartEnd_;
    const std::uint8_t* block = nullptr;  // the album directory: block[k] is the file's byte dir + k
    if (withAlbum) {
        if (size < dir + kAlbumDirSize) {
            fail(error, format("file ends inside the album directory (%zu bytes, directory at %zu)", size, dir));
            return std::nullopt;
        }
        block = albumDirAt(dir);
        if (!block) {
            fail(error, format("cannot read the album directory at %zu", dir));
            return std::nullopt;
        }
        const int kind = network ? kCheckNetworkDir : kCheckAlbumDir;
        if (computeCheck(kind, block, kAlbumDirCheckedBytes) != readU16(block + kAlbumDirCheckRel)) {
            fail(error, "album directory check value does not match");
            return std::nullopt;
        }
        const std::int64_t dirOffset = readI32(p + kAlbumDirOffsetAt);
        const std::int64_t dirLength = readI32(p + kAlbumDirLengthAt);
        const std::int64_t dataOffset = readI32(p + kAlbumDataOffsetAt);
        const std::int64_t dataLength = readI32(p + kAlbumDataLengthAt);
        if (dirOffset != static_cast<std::int64_t>(dir)) {
            fail(error, format("album directory offset %" PRId64 " does not follow the template data (expected %zu)",
                               dirOffset, dir));
            return std::nullopt;
        }
        if (dirLength != static_cast<std::int64_t>(kAlbumDirSize)) {
            fail(error, format("album directory length is %" PRId64 ", not %zu", dirLength, kAlbumDirSize));
            return std::nullopt;
        }
        if (dataOffset != static_cast<std::int64_t>(dir + kAlbumDirSize)) {
            fail(error, format("album data offset %" PRId64 " does not follow the album directory (expected %zu)",
                               dataOffset, dir + kAlbumDirSize));
            return std::nullopt;
        }
        if (dataLength < 0 || static_cast<std::uint64_t>(dataLength) > size - (dir + kAlbumDirSize)) {
            fail(error, format("album data length %" PRId64 " does not fit in the file (%zu bytes after offset %zu)",
                               dataLength, size - (dir + kAlbumDirSize), dir + kAlbumDirSize));
            return std::nullopt;
        }
        albumDataLength = static_cast<std::size_t>(dataLength);
        albumCount = readU16(block + kAlbumCountRel);
        if (albumCount > kMaxAlbumEntries) {
            fail(error, format("album directory lists %zu entries, at most %zu are possible", albumCount, kMaxAlbumEntries));
            return std::nullopt;
        }
    }

    const std::size_t templateCount = readU16(p + kTemplateCountAt);
    if (templateCount > kMaxTemplateEntries) {
        fail(error, format("template directory lists %zu entries, at most %zu are possible", templateCount,
                           kMaxTemplateEntries));
        return std::nullopt;
    }
    if (!readEntries(templateCount, kTemplateDataOffset, static_cast<std::size_t>(templateLength), itemLimit,
                     "template", p + kTemplateKindsAt, p + kTemplateLengthsAt, p + kTemplateOffsetsAt, nullptr,
                     result.templateEntries_, error))
        return std::nullopt;
    if (withAlbum &&
        !readEntries(albumCount, dir + kAlbumDirSize, albumDataLength, itemLimit, "album", block + kAlbumKindsRel,
                     block + kAlbumLengthsRel, block + kAlbumOffsetsRel, block + kAlbumTagsRel, result.albumEntries_,
                     error))
        return std::nullopt;
    return result;
}

std::optional<AlbumContainer> AlbumContainer::parse(Bytes bytes, ContainerType type, std::string* error) {
    const std::uint8_t* p = bytes.data();
    auto result = verify(p, bytes.size(), type, [p](std::size_t dir) { return p + dir; }, error);
    if (result) result->bytes_ = std::move(bytes);
    return result;
}

std::optional<AlbumContainer> AlbumContainer::readDirectories(int fd, ContainerType type, std::string* error) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        fail(error, "not a regular file");
        return std::nullopt;
    }
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    if (size > kMaxFileBytes) {
        fail(error, format("file is %zu bytes, more than the 80 MiB a %s may have", size, containerTypeName(type)));
        return std::nullopt;
    }
    // The header and the template directory; verify() checks the size before it looks further.
    std::vector<std::uint8_t> head(std::min(size, kTemplateDataOffset));
    if (!readAt(fd, head.data(), head.size(), 0)) {
        fail(error, "cannot read the header");
        return std::nullopt;
    }
    std::vector<std::uint8_t> block(kAlbumDirSize);
    auto result = verify(head.data(), size, type,
                         [&](std::size_t dir) { return readAt(fd, block.data(), block.size(), dir) ? block.data() : nullptr; },
                         error);
    if (result) result->fd_ = fd;
    return result;
}

bool AlbumContainer::readItemInto(const ContainerEntry& entry, std::uint8_t* out) const {
    if (fd_ >= 0) return readAt(fd_, out, entry.length, entry.offset);
    const auto item = itemBytes(entry);
    if (item.size() != entry.length) return false;
    std::copy(item.begin(), item.end(), out);
    return true;
}

std::optional<Bytes> AlbumContainer::itemCopy(const ContainerEntry& entry) const {
    Bytes out(entry.length);
    if (!readItemInto(entry, out.data())) return std::nullopt;
    return out;
}

std::optional<AlbumContainer> AlbumContainer::load(const std::filesystem::path& file, ContainerType type,
                                                   std::string* error) {
    FileReadStatus status;
    auto bytes = readWholeFile(file, kMaxFileBytes, &status);
    if (!bytes) {
        if (status.problem == FileReadProblem::TooLarge) {
            std::error_code ec;
            fail(error, format("file is %ju bytes, more than the 80 MiB a %s may have",
                               std::uintmax_t(std::filesystem::file_size(file, ec)), containerTypeName(type)));
        } else {
            fail(error, cannotRead(file, status));
        }
        return std::nullopt;
    }
    return parse(std::move(*bytes), type, error);
}

const std::vector<ContainerEntry>& AlbumContainer::directoryFor(ItemKind kind) const {
    return isTemplateKind(kind) ? templateEntries_ : albumEntries_;
}

const ContainerEntry* AlbumContainer::findFirst(ItemKind kind) const {
    for (const auto& entry : directoryFor(kind))
        if (entry.kind == static_cast<std::uint8_t>(kind)) return &entry;
    return nullptr;
}

const ContainerEntry* AlbumContainer::findLast(ItemKind kind) const {
    const ContainerEntry* found = nullptr;
    for (const auto& entry : directoryFor(kind))
        if (entry.kind == static_cast<std::uint8_t>(kind)) found = &entry;
    return found;
}

const ContainerEntry* AlbumContainer::findNth(ItemKind kind, std::size_t k) const {
    for (const auto& entry : directoryFor(kind))
        if (entry.kind == static_cast<std::uint8_t>(kind) && k-- == 0) return &entry;
    return nullptr;
}

std::size_t AlbumContainer::count(ItemKind kind) const {
    std::size_t n = 0;
    for (const auto& entry : directoryFor(kind))
        if (entry.kind == static_cast<std::uint8_t>(kind)) ++n;
    return n;
}

std::optional<Bytes> AlbumContainer::sceneScript() const {
    const ContainerEntry* entry = findLast(ItemKind::SceneScript);
    if (!entry) return std::nullopt;
    const auto item = itemCopy(*entry);
    if (!item) return std::nullopt;
    return unscrambleBytes(*item, kSceneScriptAddend);
}

std::optional<Bytes> AlbumContainer::cropTable() const {
    if (type_ == ContainerType::NetworkAlbum) {
        const ContainerEntry* entry = findLast(ItemKind::NetworkCropTable);
        if (!entry) return std::nullopt;
        return itemCopy(*entry);
    }
    const ContainerEntry* entry = findLast(ItemKind::CropTable);
    if (!entry) return std::nullopt;
    const auto item = itemCopy(*entry);
    if (!item) return std::nullopt;
    return unscrambleBytes(*item, kCropTableAddend);
}

const ContainerEntry* AlbumContainer::musicEntry() const {
    if (type_ == ContainerType::NetworkAlbum) {
        for (const auto& entry : albumEntries_)
            if (entry.kind == static_cast<std::uint8_t>(ItemKind::NetworkMp3) ||
                entry.kind == static_cast<std::uint8_t>(ItemKind::NetworkWav))
                return &entry;
        return nullptr;
    }
    return findFirst(ItemKind::Music);
}

std::optional<std::span<const std::uint8_t>> AlbumContainer::music() const {
    const ContainerEntry* entry = musicEntry();
    if (!entry) return std::nullopt;
    return itemBytes(*entry);
}

std::optional<std::span<const std::uint8_t>> AlbumContainer::image(ItemKind kind, std::size_t k) const {
    const ContainerEntry* entry = findNth(kind, k);
    if (!entry) return std::nullopt;
    return itemBytes(*entry);
}

}  // namespace kalimo
