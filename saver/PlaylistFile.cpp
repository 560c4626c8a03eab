#include "saver/PlaylistFile.h"

#include "core/TextCodec.h"

#include <cstdio>

namespace kalimo {
namespace {

std::string_view dropLeadingBlanks(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    return s.substr(i);
}

}  // namespace

std::vector<PlaylistRecord> parsePlaylistText(std::string_view text) {
    std::vector<PlaylistRecord> records;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t star = text.find('*', start);
        std::string_view record = text.substr(start, star == std::string_view::npos ? std::string_view::npos : star - start);
        // Text after the last '*' is a record as well (the reader pads with stars).
        record = dropLeadingBlanks(record);
        if (record.empty()) break;
        PlaylistRecord r;
        std::string* fields[] = {&r.path, &r.duration, &r.flag};
        std::size_t fieldStart = 0;
        for (std::string* field : fields) {
            if (fieldStart > record.size()) break;
            std::size_t comma = record.find(',', fieldStart);
            std::string_view f = record.substr(fieldStart, comma == std::string_view::npos ? std::string_view::npos : comma - fieldStart);
            *field = std::string(dropLeadingBlanks(f));
            if (comma == std::string_view::npos) break;
            fieldStart = comma + 1;
        }
        records.push_back(std::move(r));
        if (star == std::string_view::npos) break;
        start = star + 1;
    }
    return records;
}

std::string formatPlaylistRecord(const PlaylistRecord& r) {
    return r.path + "," + r.duration + "," + r.flag + "*";
}

bool isStorableRecord(const PlaylistRecord& r) {
    for (const std::string* f : {&r.path, &r.duration, &r.flag})
        if (f->find_first_of(",*") != std::string::npos) return false;
    return true;
}

std::string formatDuration(std::uint32_t lengthMs) {
    char text[32];
    std::snprintf(text, sizeof text, "%u:%02u", lengthMs / 60000, (lengthMs / 1000) % 60);
    return text;
}

std::string scramblePlaylistBytes(std::string_view plain) {
    std::string out(plain);
    for (char& c : out) c = char(std::uint8_t(std::uint8_t(c) + kPlaylistAddend));
    return out;
}

std::string unscramblePlaylistBytes(std::string_view stored) {
    std::string out(stored);
    for (char& c : out) c = char(std::uint8_t(std::uint8_t(c) - kPlaylistAddend));
    return out;
}

std::vector<std::string> playableSongs(const std::vector<PlaylistRecord>& records) {
    std::vector<std::string> songs;
    for (const auto& r : records) {
        std::error_code ec;
        if (r.flag == kFlagPlayable && std::filesystem::is_regular_file(r.path, ec)) songs.push_back(r.path);
    }
    return songs;
}

std::string PlaylistFile::readText() const { return readText(nullptr).value_or(std::string()); }

std::optional<std::string> PlaylistFile::readText(FileReadStatus* status) const {
    auto bytes = readWholeFile(file_, kMaxPlaylistBytes, status);
    if (!bytes) return std::nullopt;
    std::string_view stored(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    return gbToUtf8(unscramblePlaylistBytes(stored));
}

bool PlaylistFile::write(const std::vector<PlaylistRecord>& records) const {
    std::string text;
    for (const auto& r : records)
        if (isStorableRecord(r)) text += formatPlaylistRecord(r);
    return writeText(text);
}

bool PlaylistFile::writeText(std::string_view text) const {
    return writeFileAtomic(file_, scramblePlaylistBytes(utf8ToGb(text)));
}

}  // namespace kalimo
