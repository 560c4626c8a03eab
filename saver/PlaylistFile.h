#pragma once
// The playlist file "msc.xl": records "path,duration,flag*" one after the other, no header, no line
// breaks, text in GB18030, every byte stored shifted by kPlaylistAddend.

#include "core/FileIO.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalimo {

// Added (mod 256) to every stored byte. Any one-byte value works as long as every reader and writer
// of "msc.xl" uses the same one; this one keeps the common ASCII bytes of a path out of the
// printable range, which is all the scrambling is for.
inline constexpr std::uint8_t kPlaylistAddend = 0x4B;

inline constexpr char kPlaylistFileName[] = "msc.xl";
// A list of thousands of songs is well under a megabyte; anything far bigger is not a playlist.
inline constexpr std::uintmax_t kMaxPlaylistBytes = 8u << 20;
inline constexpr char kFlagUnchecked[] = "0";
inline constexpr char kFlagPlayable[] = "1";
inline constexpr char kFlagBroken[] = "2";
// Duration shown for a song that failed the check (the settings page writes it without the blank).
inline constexpr char kBrokenDuration[] = "-:- ";

struct PlaylistRecord {
    std::string path;      // full path of the MP3 file (UTF-8)
    std::string duration;  // "", "%d:%02d", or "-:- "
    std::string flag;      // "0" not examined, "1" playable, "2" not playable

    bool operator==(const PlaylistRecord&) const = default;
};

// Records of a playlist text: the n-th record lies between the (n-1)-th and n-th '*', fields between
// commas, leading blanks of records and fields dropped, missing fields empty, reading stops at the
// first empty record.
std::vector<PlaylistRecord> parsePlaylistText(std::string_view text);

// "path,duration,flag*".
std::string formatPlaylistRecord(const PlaylistRecord& record);

// A field with ',' or '*' cannot be stored (there is no escaping): it would split the record.
bool isStorableRecord(const PlaylistRecord& record);

// "%d:%02d" minutes and seconds of a length in milliseconds.
std::string formatDuration(std::uint32_t lengthMs);

// Byte-wise shift by kPlaylistAddend and back.
std::string scramblePlaylistBytes(std::string_view plain);
std::string unscramblePlaylistBytes(std::string_view stored);

// Paths of the records flagged playable whose file exists, in playlist order.
std::vector<std::string> playableSongs(const std::vector<PlaylistRecord>& records);

class PlaylistFile {
public:
    explicit PlaylistFile(std::filesystem::path file) : file_(std::move(file)) {}
    const std::filesystem::path& file() const { return file_; }

    // The unscrambled text (UTF-8); empty when the file is absent, unreadable or implausibly large.
    std::string readText() const;
    std::vector<PlaylistRecord> read() const { return parsePlaylistText(readText()); }
    // The same, but nothing when the file cannot be read, with the reason in *status: missing,
    // no regular file (a FIFO, a folder, a link to a device), larger than kMaxPlaylistBytes.
    std::optional<std::string> readText(FileReadStatus* status) const;

    // Replaces the file atomically (a crash leaves the old or the new list, never a torn one).
    // Records that cannot be stored are left out. False when the file could not be written.
    bool write(const std::vector<PlaylistRecord>& records) const;
    bool writeText(std::string_view text) const;

private:
    std::filesystem::path file_;
};

}  // namespace kalimo
