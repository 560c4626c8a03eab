#include "core/FileIO.h"

#include "platform/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace kalimo {
namespace fs = std::filesystem;

namespace {

constexpr const char* kTempMarker = ".tmp-";

}  // namespace

std::optional<Bytes> readWholeFile(const fs::path& file, std::uintmax_t maxBytes, FileReadStatus* status) {
    FileReadStatus local;
    FileReadStatus& st = status ? *status : local;
    std::uintmax_t size = 0;
    int fd = platform::openRegularFile(file, maxBytes, &size, &st);
    if (fd < 0) return std::nullopt;
    Bytes bytes;
    bytes.reserve(std::size_t(size));
    std::uint8_t chunk[65536];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            st.problem = FileReadProblem::System;
            st.systemError = errno;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        if (bytes.size() + std::size_t(n) > maxBytes) {  // the file grew while reading
            st.problem = FileReadProblem::TooLarge;
            st.limit = maxBytes;
            ::close(fd);
            return std::nullopt;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    ::close(fd);
    return bytes;
}

std::string cannotRead(const fs::path& file, const FileReadStatus& status) {
    return "cannot read " + file.string() + ": " + status.reason();
}

bool writeFileAtomic(const fs::path& file, const void* data, std::size_t size, std::string* why) {
    const std::span<const std::uint8_t> whole(static_cast<const std::uint8_t*>(data), size);
    return writeFileAtomic(file, std::span<const std::span<const std::uint8_t>>(&whole, 1), why);
}

bool writeFileAtomic(const fs::path& fileAsked, std::span<const std::span<const std::uint8_t>> parts,
                     std::string* why) {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    // A link to a regular file is written through (the link stays); a folder, device or FIFO
    // under the name is never replaced.
    std::string refused;
    const auto resolved = platform::outputTarget(fileAsked, &refused);
    if (!resolved) {
        if (why) *why = refused;
        return false;
    }
    const fs::path& file = *resolved;
    // A writer killed mid-write leaves up to 80 MiB behind; the next write of the same target
    // clears what such writers left.
    platform::removeDeadTemporaries(file.parent_path(), file.filename().string() + kTempMarker);
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, "%s%d-%016llx", kTempMarker, int(::getpid()),
                  static_cast<unsigned long long>(rng()));
    fs::path temp = file;
    temp += suffix;
    int error = 0;
    auto note = [&](int e) {
        if (!error) error = e ? e : EIO;
    };
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (why) *why = platform::systemReason(errno);
        return false;
    }
    // Keep the permissions of the file being replaced.
    struct stat old {};
    if (::stat(file.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
    for (const auto& part : parts) {
        const std::uint8_t* p = part.data();
        std::size_t left = part.size();
        while (left > 0 && !error) {
            ssize_t n = ::write(fd, p, left);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                note(n < 0 ? errno : ENOSPC);
                break;
            }
            p += n;
            left -= std::size_t(n);
        }
        if (error) break;
    }
    if (!error && ::fsync(fd) != 0) note(errno);
    if (::close(fd) != 0) note(errno);
    if (!error && ::rename(temp.c_str(), file.c_str()) != 0) note(errno);
    if (error) {
        ::unlink(temp.c_str());
        if (why) *why = platform::systemReason(error);
        return false;
    }
    return true;
}

bool isRegularFile(const fs::path& file) {
    std::error_code ec;
    return !file.empty() && fs::is_regular_file(file, ec);
}

void removeQuietly(const fs::path& file) {
    std::error_code ec;
    fs::remove(file, ec);
}

}  // namespace kalimo
