#pragma once
// Access to one INI file ("cfty.xl" and the other INI files of the system). No cache: every read
// goes to the file and every write replaces it at once, so that all processes see each other's
// writes. Files are GB18030 on disk, UTF-8 here.
//
// Several processes change the same file; each change is a read-modify-write done under the
// file's lock (FileWriteLock below) and finished by an atomic rename, so overlapping writers never
// lose a key and a crash mid-write never leaves a torn file. A write changes only the lines it
// must: every other line keeps its bytes.

#include "core/IniDocument.h"
#include "platform/FileLock.h"
#include "platform/RegularFile.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kalimo {

// The lock of one file's read-modify-write, shared by every writer of that file in every process,
// session and user: an flock on the folder that holds the file, which leaves nothing beside it
// (where the folder cannot be opened, a lock file in $XDG_RUNTIME_DIR or /tmp, said once on
// stderr). ConfigStore::update takes it for INI files; take it yourself around the
// read-modify-write of a file of another kind, such as the playlist "msc.xl":
//
//     {
//         FileWriteLock lock(file);          // waits for the other writers of `file`
//         auto bytes = readWholeFile(file);  // read, change ...
//         writeFileAtomic(file, changed);    // ... and replace, all under the lock
//     }
//
// Hold it only that long, and never call ConfigStore's writes on a file of the same folder while
// holding it: a second lock of one folder in one process waits for ever.
using FileWriteLock = platform::DataFileLock;

// The outcome of a write: converts to true on success; otherwise says why, in words.
struct ConfigWrite {
    enum class Status { Ok, BadName, CannotRead, CannotWrite };
    Status status = Status::Ok;
    std::string message;  // empty when Ok
    operator bool() const { return status == Status::Ok; }
};

class ConfigStore {
public:
    explicit ConfigStore(std::filesystem::path file) : file_(std::move(file)) {}
    const std::filesystem::path& file() const { return file_; }

    // The decimal number at the start of the value; the default when the file or key is missing.
    int readInt(std::string_view section, std::string_view key, int defaultValue) const;
    // The value without surrounding blanks, cut to capacity - 1 characters; the default when missing.
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view defaultValue = {}, std::size_t capacity = 260) const;
    // Creates the file, section or key as needed. Refused (BadName) for a name the file cannot
    // hold: empty, holding '=', ']' or a line break, or starting with '[' (a key also with ';').
    // CannotRead when the file exists but cannot be read (it is then left alone), CannotWrite when
    // the new file could not be written.
    ConfigWrite writeString(std::string_view section, std::string_view key, std::string_view value);
    ConfigWrite writeInt(std::string_view section, std::string_view key, int value);
    // Removes the key; a missing key or file is harmless (Ok).
    ConfigWrite deleteKey(std::string_view section, std::string_view key);

    // The whole file as it is now (empty when missing or unreadable; *status says why).
    IniDocument load(platform::FileReadStatus* status = nullptr) const;
    // One locked read-modify-write of several keys at once.
    ConfigWrite update(const std::function<void(IniDocument&)>& change);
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
