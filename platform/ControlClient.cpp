#include "platform/ControlClient.h"

#include "platform/RegularFile.h"
#include "platform/RuntimeFolder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kalimo::platform {

namespace {
// An answer larger than this is not from our program.
constexpr std::size_t kMaxAnswer = 1 << 20;

using SteadyClock = std::chrono::steady_clock;

int msLeft(SteadyClock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return left > 0 ? int(left) : 0;
}

// The one-letter state of a process ("T" stopped, "t" stopped by a tracer), or 0.
char processState(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto paren = text.rfind(')');
    return paren != std::string::npos && paren + 2 < text.size() ? text[paren + 2] : 0;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

ControlAnswer sendControlRequest(const std::filesystem::path& socketPath, const std::string& word, int timeoutMs) {
    ControlAnswer answer;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    const std::string path = socketPath.string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        answer.error = "socket path too long: " + path;
        return answer;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // Another user who may write into the folder could have put a socket of his own there.
    if (std::string problem = checkOwnFolder(socketPath.parent_path()); !problem.empty()) {
        struct stat st {};
        if (::lstat(socketPath.parent_path().c_str(), &st) != 0 && errno == ENOENT) {
            answer.error = "no running program at " + path;
            return answer;
        }
        answer.untrusted = true;
        answer.error = "not talking to " + path + ": " + problem;
        return answer;
    }
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0) {
        answer.error = systemReason(errno);
        return answer;
    }
    // Non-blocking: a program that is stopped or does not accept fills its queue, and a blocking
    // connect would then wait for ever.
    for (;;) {
        if (::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
        const int error = errno;
        if (error == EINTR) continue;
        if (error == EAGAIN) {  // the listener's queue is full: it takes no connections
            if (msLeft(deadline) == 0) {
                answer.connected = true;
                answer.error = "the program at " + path + " takes no connections (stopped or hanging)";
                return answer;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(20, msLeft(deadline))));
            continue;
        }
        if (error == EINPROGRESS) {
            pollfd p{fd.get(), POLLOUT, 0};
            int soError = 0;
            socklen_t len = sizeof soError;
            if (::poll(&p, 1, msLeft(deadline)) <= 0 ||
                ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &soError, &len) != 0 || soError != 0) {
                answer.error = "no running program at " + path + (soError ? ": " + systemReason(soError) : "");
                return answer;
            }
            break;
        }
        answer.error = "no running program at " + path + ": " + systemReason(error);
        return answer;
    }
    // Only a program of this user is told anything or believed.
    ucred peer{};
    socklen_t peerSize = sizeof peer;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0) {
        answer.error = "cannot tell who listens at " + path + ": " + systemReason(errno);
        return answer;
    }
    if (peer.uid != ::geteuid()) {
        answer.untrusted = true;
        answer.error = "not talking to " + path + ": it belongs to another user (uid " + std::to_string(peer.uid) + ")";
        return answer;
    }
    answer.connected = true;
    if (const char state = processState(peer.pid); state == 'T' || state == 't') {
        answer.error = "the program at " + path + " (PID " + std::to_string(peer.pid) + ") is stopped";
        return answer;
    }
    const std::string request = word + "\n";
    std::size_t sent = 0;
    while (sent < request.size()) {
        const ssize_t n = ::send(fd.get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd.get(), POLLOUT, 0};
            if (::poll(&p, 1, msLeft(deadline)) > 0) continue;
            answer.error = "request not sent in time";
            return answer;
        }
        answer.error = "request not sent: " + systemReason(n < 0 ? errno : EPIPE);
        return answer;
    }
    char buffer[4096];
    for (;;) {
        const int left = msLeft(deadline);
        if (left == 0) {
            answer.error = "no answer in time";
            break;
        }
        pollfd p{fd.get(), POLLIN, 0};
        const int ready = ::poll(&p, 1, left);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        answer.text.append(buffer, std::size_t(n));
        if (answer.text.size() > kMaxAnswer) {
            answer.error = "answer too long";
            break;
        }
    }
    return answer;
}

}  // namespace kalimo::platform
