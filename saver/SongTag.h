#pragma once
// Title and artist of a song for display, from its ID3 version 1 tag (text in GB18030).

#include <filesystem>
#include <string>
#include <string_view>

namespace kalimo {

struct SongTag {
    bool present = false;
    std::string title;   // UTF-8
    std::string artist;  // UTF-8
};

// The tag in the last 128 bytes of a file longer than 130 bytes, when they begin with "TAG".
SongTag readSongTag(const std::filesystem::path& file);
// The same from the file's last 128 bytes already in memory.
SongTag parseSongTag(std::string_view last128);

// Tabs become blanks, then runs of blanks shrink (twenty passes that each halve double blanks).
std::string foldBlanks(std::string text);

struct SongTitle {
    std::string title;
    std::string artist;
};
// What the player shows: the tag's title (else the file name without its four-character
// extension) and the tag's artist, both folded.
SongTitle songTitleFor(const std::filesystem::path& file);

}  // namespace kalimo
