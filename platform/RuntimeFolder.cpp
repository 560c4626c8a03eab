#include "platform/RuntimeFolder.h"

#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace kalimo::platform {
namespace fs = std::filesystem;

fs::path privateRuntimeFolder(unsigned uid) {
    const char* tmp = std::getenv("TMPDIR");
    const fs::path base = tmp && *tmp && fs::path(tmp).is_absolute() ? fs::path(tmp) : fs::path("/tmp");
    return base / ("kalimo-" + std::to_string(uid));
}

std::string checkOwnFolder(const fs::path& folder) {
    const std::string path = folder.string();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return path + ": " + systemReason(errno);
    if (S_ISLNK(st.st_mode)) return path + " is a link, not a folder of ours";
    if (!S_ISDIR(st.st_mode)) return path + " is not a folder";
    if (st.st_uid != ::geteuid()) return path + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    if ((st.st_mode & 022) != 0) return path + " may be written by other users";
    return {};
}

std::string preparePrivateFolder(const fs::path& folder) {
    const std::string path = folder.string();
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return path + ": " + systemReason(errno);
    if (std::string problem = checkOwnFolder(folder); !problem.empty()) return problem;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return path + ": " + systemReason(errno);
    if ((st.st_mode & 077) != 0) return path + " may be entered by other users";
    return {};
}

fs::path runtimeFolder(std::string* problem) {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    if (dir && *dir && fs::path(dir).is_absolute() && checkOwnFolder(dir).empty()) return dir;
    const fs::path folder = privateRuntimeFolder(::getuid());
    std::string why = preparePrivateFolder(folder);
    if (problem) *problem = std::move(why);
    return folder;
}

InstanceGuard acquireInstance(const std::string& name, std::string* why) {
    std::string problem;
    const fs::path file = runtimeFolder(&problem) / (name + ".lock");
    if (!problem.empty()) {
        if (why) *why = problem;
        return InstanceGuard::Unusable;
    }
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        if (why) *why = file.string() + ": " + systemReason(errno);
        return InstanceGuard::Unusable;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (why) *why = file.string() + " is not a regular file";
        return InstanceGuard::Unusable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return InstanceGuard::Taken;  // fd stays open until exit
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return InstanceGuard::Held;
    if (why) *why = file.string() + ": " + systemReason(error);
    return InstanceGuard::Unusable;
}

bool instanceHeld(const std::string& name) {
    std::string problem;
    const fs::path file = runtimeFolder(&problem) / (name + ".lock");
    if (!problem.empty()) return false;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;  // never created: nobody holds it
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);  // a shared lock taken only to look is released at once
    return held;
}

}  // namespace kalimo::platform
