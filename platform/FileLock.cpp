#include "platform/FileLock.h"

#include "platform/RegularFile.h"
#include "platform/RuntimeFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

namespace kalimo::platform {
namespace fs = std::filesystem;

namespace {

// Opens (creating it) a lock file without following a link; a lock file another user made is
// still lockable read-only. -1 with errno on failure.
int openLockFile(const fs::path& lockFile) {
    int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0 && errno == EACCES) fd = ::open(lockFile.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {  // a FIFO or device planted there
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

bool lockExclusive(int fd) {
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) return false;
    return true;
}

std::atomic<bool> fallbackTold{false};

}  // namespace

fs::path runtimeDir() { return runtimeFolder(); }

FileLock::FileLock(const fs::path& lockFile) {
    fd_ = openLockFile(lockFile);
    if (fd_ >= 0 && !lockExclusive(fd_)) {
        ::close(fd_);
        fd_ = -1;
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
}

namespace {

// An empty regular lock file of an earlier version beside `dataFile`: removed, as it guards
// nothing now. A link or anything else of that name is left alone.
void removeLegacyLockFile(const fs::path& dataFile) {
    const fs::path old = lockFileFor(dataFile);
    struct stat info {};
    if (::lstat(old.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) ::unlink(old.c_str());
}

}  // namespace

DataFileLock::DataFileLock(const fs::path& dataFile) {
    const fs::path folder = dataFile.has_parent_path() ? dataFile.parent_path() : fs::path(".");
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        lockFile_ = folder;
    } else if (errno == ENOENT || errno == ENOTDIR) {
        // No folder, nothing to guard: the write fails and says so itself.
    } else {
        const int error = errno;
        lockFile_ = runtimeLockFileFor(dataFile);
        fd = openLockFile(lockFile_);
        if (!fallbackTold.exchange(true))
            std::fprintf(stderr,
                         "kalimo: cannot lock the folder %s (%s); using %s, which only guards against "
                         "writers of this session\n",
                         folder.c_str(), systemReason(error).c_str(), lockFile_.c_str());
    }
    if (fd >= 0 && !lockExclusive(fd)) {
        ::close(fd);
        fd = -1;
    }
    lock_.fd_ = fd;
    if (fd >= 0 && lockFile_ == folder) removeLegacyLockFile(dataFile);
}

fs::path lockFileFor(const fs::path& dataFile) {
    fs::path name = "." + dataFile.filename().string() + ".lock";
    return dataFile.has_parent_path() ? dataFile.parent_path() / name : name;
}

fs::path runtimeLockFileFor(const fs::path& dataFile) {
    std::error_code ec;
    fs::path absolute = fs::weakly_canonical(fs::absolute(dataFile, ec), ec);
    if (absolute.empty()) absolute = dataFile;
    // FNV-1a of the path: stable across processes, unlike std::hash.
    unsigned long long h = 1469598103934665603ull;
    for (unsigned char c : absolute.string()) h = (h ^ c) * 1099511628211ull;
    char name[64];
    std::snprintf(name, sizeof name, "kalimo-file-%016llx.lock", h);
    return runtimeDir() / name;
}

}  // namespace kalimo::platform
