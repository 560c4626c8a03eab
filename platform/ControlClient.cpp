#include "platform/ControlClient.h"

#include <cerrno>
#include <chrono>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kalimo::platform {

namespace {
// An answer larger than this is not from our program.
constexpr std::size_t kMaxAnswer = 1 << 20;
}

ControlAnswer sendControlRequest(const std::filesystem::path& socketPath, const std::string& word, int timeoutMs) {
    ControlAnswer answer;
    const std::string path = socketPath.string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        answer.error = "socket path too long: " + path;
        return answer;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        answer.error = std::strerror(errno);
        return answer;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        answer.error = "no running program at " + path + ": " + std::strerror(errno);
        ::close(fd);
        return answer;
    }
    answer.connected = true;
    const std::string request = word + "\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) {
        answer.error = std::string("request not sent: ") + std::strerror(errno);
        ::close(fd);
        return answer;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            answer.error = "no answer in time";
            break;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        answer.text.append(buffer, std::size_t(n));
        if (answer.text.size() > kMaxAnswer) {
            answer.error = "answer too long";
            break;
        }
    }
    ::close(fd);
    return answer;
}

std::string preparePrivateFolder(const std::filesystem::path& folder) {
    const std::string path = folder.string();
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return path + ": " + std::strerror(errno);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return path + " is not a folder";
    if (st.st_uid != ::getuid()) return path + " belongs to another user";
    if ((st.st_mode & 077) != 0) return path + " may be entered by other users";
    return {};
}

}  // namespace kalimo::platform
