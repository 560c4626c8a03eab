#pragma once
// Whole-file reading with a size limit, and writing that never leaves a half-written file.

#include "platform/RegularFile.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kalimo {

using Bytes = std::vector<std::uint8_t>;
using platform::FileReadProblem;
using platform::FileReadStatus;

// The whole file, or nothing when it cannot be read or is larger than maxBytes; *status then says
// why. A FIFO, device or directory is refused at once (never waited on).
std::optional<Bytes> readWholeFile(const std::filesystem::path& file,
                                   std::uintmax_t maxBytes = std::uintmax_t(1) << 30,
                                   FileReadStatus* status = nullptr);

// "cannot read FILE: REASON", the one wording of a failed read.
std::string cannotRead(const std::filesystem::path& file, const FileReadStatus& status);

// Writes to a temporary file in the same folder ("NAME.tmp-PID-RANDOM"), flushes it to disk and
// renames it over `file`: readers see either the old or the new content, never a torn one. False
// on any failure, with the system's reason in *why (the old file is then untouched and the
// temporary removed). Temporaries of the same target left by a process that has died (killed
// mid-write) are removed first.
bool writeFileAtomic(const std::filesystem::path& file, const void* data, std::size_t size,
                     std::string* why = nullptr);
// The same for a file made of pieces held in different places, written one after the other, so a
// large file need not be assembled in memory first.
bool writeFileAtomic(const std::filesystem::path& file, std::span<const std::span<const std::uint8_t>> parts,
                     std::string* why = nullptr);
inline bool writeFileAtomic(const std::filesystem::path& file, const Bytes& bytes, std::string* why = nullptr) {
    return writeFileAtomic(file, bytes.data(), bytes.size(), why);
}
inline bool writeFileAtomic(const std::filesystem::path& file, std::string_view text, std::string* why = nullptr) {
    return writeFileAtomic(file, text.data(), text.size(), why);
}

// Deletes a file; a missing file or a failure is ignored.
void removeQuietly(const std::filesystem::path& file);

// A regular file (or a link to one) exists at `file`; false for an empty path and on any error.
bool isRegularFile(const std::filesystem::path& file);

}  // namespace kalimo
