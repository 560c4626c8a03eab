#pragma once
// A small HTTP/1.1 server for tests and benchmarks, on 127.0.0.1 only, on a free port. Each
// connection gets one response and is closed. It stops when destroyed and, whatever happens, after
// its lifetime (60 s unless told), so no test can leave it running.
//
// Paths:
//   /file/N           200, Content-Length N, N bytes of fileByte(i)
//   /nolength/N       200 without Content-Length, N bytes, then close
//   /zero             200, Content-Length 0
//   /missing          404 with a small body
//   /short/N          Content-Length N, half of it, then close
//   /stall/N          Content-Length N, 10 bytes, then silence until the server stops
//   /silent           nothing at all until the server stops
//   /trickle/N        Content-Length N, then one byte every 100 ms
//   /redirect/N       302 to /file/N
//   /redirect-ftp     302 to ftp://127.0.0.1/x
//   /page?NAME        200, the registered page NAME (text/html)
//   /go?NAME          302 to /page?NAME
//   /SubPage/NAME     200, the registered page NAME (the web base of the program)

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kalimo::test {

// Bytes of the served files: a pattern of prime period, so that a shifted or dropped block shows.
inline constexpr std::int64_t kFilePeriod = 65521;
inline char fileByte(std::int64_t i) {
    std::int64_t k = i % kFilePeriod;
    return static_cast<char>('a' + (k * 7 + k / 251) % 26);
}

class HttpTestServer {
public:
    explicit HttpTestServer(int lifetimeMs = 60000) : deadline_(now() + lifetimeMs) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int one = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 64) != 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }
    ~HttpTestServer() { stop(); }

    void stop() {
        stopping_ = true;
        if (acceptor_.joinable()) acceptor_.join();
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(mutex_);
            workers.swap(workers_);
        }
        for (auto& t : workers) t.join();
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    void setPage(const std::string& name, const std::string& html) {
        std::lock_guard lock(mutex_);
        pages_[name] = html;
    }
    int requests() const { return requests_; }

private:
    static std::int64_t now() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    bool over() const { return stopping_ || now() > deadline_; }

    void acceptLoop() {
        while (!over()) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            ++requests_;
            std::lock_guard lock(mutex_);
            workers_.emplace_back([this, c] {
                serve(c);
                ::close(c);
            });
        }
    }

    bool sendAll(int c, const char* data, std::size_t size) {
        while (size > 0) {
            if (over()) return false;
            pollfd p{c, POLLOUT, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            ssize_t n = ::send(c, data, size, MSG_NOSIGNAL);
            if (n <= 0) return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }
    bool sendText(int c, const std::string& s) { return sendAll(c, s.data(), s.size()); }
    // Sent straight from one pattern buffer (a block plus one period), so the server is never the
    // slow side of a benchmark.
    void sendBody(int c, std::int64_t from, std::int64_t to) {
        static const std::vector<char> pattern = [] {
            std::vector<char> p(static_cast<std::size_t>(kBlock + kFilePeriod));
            for (std::size_t i = 0; i < p.size(); ++i) p[i] = fileByte(static_cast<std::int64_t>(i));
            return p;
        }();
        for (std::int64_t at = from; at < to;) {
            std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(kBlock, to - at));
            if (!sendAll(c, pattern.data() + at % kFilePeriod, n)) return;
            at += static_cast<std::int64_t>(n);
        }
    }
    static constexpr std::int64_t kBlock = 256 * 1024;

    void serve(int c) {
        std::string request;
        char buf[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            if (over()) return;
            pollfd p{c, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) return;
            request.append(buf, static_cast<std::size_t>(n));
        }
        std::size_t sp1 = request.find(' ');
        std::size_t sp2 = request.find(' ', sp1 + 1);
        if (sp1 == std::string::npos || sp2 == std::string::npos) return;
        std::string path = request.substr(sp1 + 1, sp2 - sp1 - 1);
        auto number = [&](const std::string& prefix) -> std::int64_t {
            return std::stoll(path.substr(prefix.size()));
        };
        auto starts = [&](const char* prefix) { return path.rfind(prefix, 0) == 0; };
        auto head = [&](const std::string& status, const std::string& extra) {
            return sendText(c, "HTTP/1.1 " + status + "\r\nConnection: close\r\n" + extra + "\r\n");
        };
        if (starts("/file/")) {
            std::int64_t n = number("/file/");
            if (head("200 OK", "Content-Type: application/octet-stream\r\nContent-Length: " + std::to_string(n) + "\r\n"))
                sendBody(c, 0, n);
        } else if (starts("/nolength/")) {
            std::int64_t n = number("/nolength/");
            if (head("200 OK", "Content-Type: application/octet-stream\r\n")) sendBody(c, 0, n);
        } else if (path == "/zero") {
            head("200 OK", "Content-Length: 0\r\n");
        } else if (starts("/short/")) {
            std::int64_t n = number("/short/");
            if (head("200 OK", "Content-Length: " + std::to_string(n) + "\r\n")) sendBody(c, 0, n / 2);
        } else if (starts("/stall/")) {
            std::int64_t n = number("/stall/");
            if (head("200 OK", "Content-Length: " + std::to_string(n) + "\r\n")) sendBody(c, 0, std::min<std::int64_t>(10, n));
            while (!over()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } else if (path == "/silent") {
            while (!over()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } else if (starts("/trickle/")) {
            std::int64_t n = number("/trickle/");
            if (head("200 OK", "Content-Length: " + std::to_string(n) + "\r\n"))
                for (std::int64_t at = 0; at < n && !over(); ++at) {
                    const char b = fileByte(at);
                    if (!sendAll(c, &b, 1)) break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
        } else if (starts("/redirect/")) {
            head("302 Found", "Location: /file/" + path.substr(10) + "\r\nContent-Length: 0\r\n");
        } else if (path == "/redirect-ftp") {
            head("302 Found", "Location: ftp://127.0.0.1/x\r\nContent-Length: 0\r\n");
        } else if (starts("/page?")) {
            std::string html;
            {
                std::lock_guard lock(mutex_);
                html = pages_[path.substr(6)];
            }
            if (head("200 OK", "Content-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(html.size()) + "\r\n"))
                sendText(c, html);
        } else if (starts("/SubPage/")) {
            std::string html;
            bool known = false;
            {
                std::lock_guard lock(mutex_);
                auto it = pages_.find(path.substr(9));
                known = it != pages_.end();
                if (known) html = it->second;
            }
            if (!known) html = "not found";
            if (head(known ? "200 OK" : "404 Not Found",
                     "Content-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(html.size()) + "\r\n"))
                sendText(c, html);
        } else if (starts("/go?")) {
            head("302 Found", "Location: /page?" + path.substr(4) + "\r\nContent-Length: 0\r\n");
        } else {
            std::string body = "not found";
            if (head("404 Not Found", "Content-Length: " + std::to_string(body.size()) + "\r\n")) sendText(c, body);
        }
    }

    int fd_ = -1;
    int port_ = 0;
    std::int64_t deadline_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::thread acceptor_;
    std::mutex mutex_;
    std::vector<std::thread> workers_;
    std::map<std::string, std::string> pages_;
};

}  // namespace kalimo::test
