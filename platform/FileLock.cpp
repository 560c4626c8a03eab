#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace kalimo::platform {
namespace fs = std::filesystem;

fs::path runtimeDir() {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    if (dir && *dir && fs::is_directory(dir, ec)) return dir;
    return "/tmp";
}

FileLock::FileLock(const fs::path& lockFile) {
    fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
    }
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
}

fs::path lockFileFor(const fs::path& dataFile) {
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

bool acquireInstance(const std::string& name) {
    fs::path file = runtimeDir() / (name + ".lock");
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return true;  // cannot guard: better to run than to refuse silently
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;  // fd stays open until exit
    ::close(fd);
    return false;
}

}  // namespace kalimo::platform

namespace kalimo::platform {

bool instanceHeld(const std::string& name) {
    fs::path file = runtimeDir() / (name + ".lock");
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;  // never created: nobody holds it
    bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);  // a shared lock taken only to look is released at once
    return held;
}

}  // namespace kalimo::platform
