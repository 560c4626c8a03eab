#pragma once
// The one way the program opens a file for reading. A FIFO, device, socket or directory is
// refused before anything is read: opening a FIFO for reading would wait for a writer that never
// comes, and a device never ends. Every reader goes through here (settings, crop tables, scene
// scripts, playlists, clip stores, photos, pictures, songs, movies).

#include <cstdint>
#include <filesystem>
#include <string>

namespace kalimo::platform {

enum class FileReadProblem {
    None,
    Missing,     // no such file (or a folder on its path is missing)
    NotRegular,  // a FIFO, device, socket or directory
    TooLarge,    // larger than the reader's limit
    System,      // the system refused: permission denied, I/O error, too many links …
};

// Why a file could not be read, in words for a message ("not a regular file", "Permission denied").
struct FileReadStatus {
    FileReadProblem problem = FileReadProblem::None;
    int systemError = 0;          // errno, for FileReadProblem::System
    std::uintmax_t limit = 0;     // for FileReadProblem::TooLarge
    bool ok() const { return problem == FileReadProblem::None; }
    std::string reason() const;
};

// Opens `file` read-only without ever blocking and checks that it is a regular file (links are
// followed). Returns a descriptor (close-on-exec, in ordinary blocking mode again) and its size,
// or -1 with the reason in *status. The caller closes the descriptor.
int openRegularFile(const std::filesystem::path& file, std::uintmax_t* size = nullptr,
                    FileReadStatus* status = nullptr);

// Like openRegularFile, also refusing files larger than `maxBytes` (FileReadProblem::TooLarge).
int openRegularFile(const std::filesystem::path& file, std::uintmax_t maxBytes, std::uintmax_t* size,
                    FileReadStatus* status);

// The system's own words for an errno value ("No space left on device").
std::string systemReason(int error);

// "40 MiB", "16 MiB", "512 KiB", "300 bytes": a size limit in words.
std::string sizeInWords(std::uintmax_t bytes);

}  // namespace kalimo::platform
