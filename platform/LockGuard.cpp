#include "platform/LockGuard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace kalimo::platform {

namespace {

constexpr char kArmed[] = "armed";
constexpr char kDone[] = "done";

bool writeWhole(int fd, const char* text) {
    const std::size_t n = std::strlen(text);
    if (::ftruncate(fd, 0) != 0) return false;
    return ::pwrite(fd, text, n, 0) == ssize_t(n);
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b);
}

}  // namespace

std::unique_ptr<LockGuardMarker> LockGuardMarker::create(const std::filesystem::path& folder) {
    static std::atomic<int> serial{0};
    const std::filesystem::path file =
        folder / ("kalimo-lockguard-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !writeWhole(fd, kArmed)) {
        ::close(fd);
        ::unlink(file.c_str());
        return nullptr;
    }
    return std::unique_ptr<LockGuardMarker>(new LockGuardMarker(file, fd));
}

LockGuardMarker::~LockGuardMarker() { disarm(); }

void LockGuardMarker::disarm() {
    if (fd_ < 0) return;
    writeWhole(fd_, kDone);
    ::close(fd_);  // releases the lock: the guard wakes, reads "done" and leaves
    fd_ = -1;
}

std::string lockGuardArgument(const std::filesystem::path& marker) {
    return std::string(" ,") + kLockGuardSwitch + "," + marker.string();
}

std::optional<std::filesystem::path> lockGuardMarkerFrom(const std::string& commandArgument) {
    const std::string text = trim(commandArgument);
    const std::string prefix = std::string(",") + kLockGuardSwitch + ",";
    if (text.rfind(prefix, 0) != 0) return std::nullopt;
    std::filesystem::path file = text.substr(prefix.size());
    if (file.empty() || !file.is_absolute()) return std::nullopt;
    return file;
}

int runLockGuard(const std::filesystem::path& marker, const std::function<void()>& lock) {
    const int fd = ::open(marker.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return 1;
    int rc;
    do rc = ::flock(fd, LOCK_EX);
    while (rc != 0 && errno == EINTR);
    char text[16] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    const bool armed = n >= 0 && std::string(text, std::size_t(n)) == kArmed;
    ::unlink(marker.c_str());
    ::close(fd);
    if (armed && lock) lock();
    return 0;
}

}  // namespace kalimo::platform
