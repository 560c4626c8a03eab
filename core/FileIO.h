#pragma once
// Whole-file reading with a size limit, and writing that never leaves a half-written file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalimo {

using Bytes = std::vector<std::uint8_t>;

// The whole file, or nothing when it cannot be read or is larger than maxBytes.
std::optional<Bytes> readWholeFile(const std::filesystem::path& file,
                                   std::uintmax_t maxBytes = std::uintmax_t(1) << 30);

// Writes to a temporary file in the same folder, flushes it to disk and renames it over `file`:
// readers see either the old or the new content, never a torn one. False on any failure (the old
// file is then untouched and the temporary removed).
bool writeFileAtomic(const std::filesystem::path& file, const void* data, std::size_t size);
inline bool writeFileAtomic(const std::filesystem::path& file, const Bytes& bytes) {
    return writeFileAtomic(file, bytes.data(), bytes.size());
}
inline bool writeFileAtomic(const std::filesystem::path& file, std::string_view text) {
    return writeFileAtomic(file, text.data(), text.size());
}

// Deletes a file; a missing file or a failure is ignored.
void removeQuietly(const std::filesystem::path& file);

// A regular file (or a link to one) exists at `file`; false for an empty path and on any error.
bool isRegularFile(const std::filesystem::path& file);

}  // namespace kalimo
