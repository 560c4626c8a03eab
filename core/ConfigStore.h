#pragma once
// Access to one INI file ("cfty.xl" and the other INI files of the system). No cache: every read
// goes to the file and every write replaces it at once, so that all processes see each other's
// writes. Files are GB18030 on disk, UTF-8 here.
//
// Several processes change the same file; each change is a read-modify-write done under an
// exclusive lock and finished by an atomic rename, so overlapping writers never lose a key and a
// crash mid-write never leaves a torn file.

#include "core/IniDocument.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kalimo {

class ConfigStore {
public:
    explicit ConfigStore(std::filesystem::path file) : file_(std::move(file)) {}
    const std::filesystem::path& file() const { return file_; }

    // The decimal number at the start of the value; the default when the file or key is missing.
    int readInt(std::string_view section, std::string_view key, int defaultValue) const;
    // The value without surrounding blanks, cut to capacity - 1 characters; the default when missing.
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view defaultValue = {}, std::size_t capacity = 260) const;
    // Creates the file, section or key as needed. False when the file could not be written.
    bool writeString(std::string_view section, std::string_view key, std::string_view value);
    bool writeInt(std::string_view section, std::string_view key, int value);
    // Removes the key; a missing key or file is harmless (returns true).
    bool deleteKey(std::string_view section, std::string_view key);

    // The whole file as it is now (empty when missing or unreadable).
    IniDocument load() const;
    // One locked read-modify-write of several keys at once.
    bool update(const std::function<void(IniDocument&)>& change);
    // Runs `work` under the same exclusive lock as update(), for files of other formats that
    // several threads or processes rewrite (the playlist). Not re-entrant: `work` must not take
    // the lock of the same file again.
    void locked(const std::function<void()>& work) const;

private:
    std::filesystem::path file_;
};

// Largest INI file the program reads; anything bigger is treated as damaged and reads as empty.
inline constexpr std::uintmax_t kMaxIniBytes = 16u << 20;

// Parses INI bytes as stored (GB18030) into a document.
IniDocument parseIniBytes(std::string_view stored);

// Cuts UTF-8 text to at most `maxChars` characters without splitting one.
std::string cutToChars(std::string_view text, std::size_t maxChars);

}  // namespace kalimo
