#include "platform/OutputFile.h"

#include "platform/RegularFile.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kalimo::platform {
namespace fs = std::filesystem;

namespace {

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// The PID of a temporary's name after its prefix ("123" or "123-0123456789abcdef"), or 0.
long ownerOf(std::string_view rest) {
    const auto dash = rest.find('-');
    const std::string_view digits = rest.substr(0, dash);
    if (digits.empty() || digits.size() > 10) return 0;
    long pid = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        pid = pid * 10 + (c - '0');
    }
    if (dash != std::string_view::npos) {
        const std::string_view tail = rest.substr(dash + 1);
        if (tail.size() != 16) return 0;
        for (char c : tail)
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return 0;
    }
    return pid;
}

}  // namespace

std::optional<fs::path> outputTarget(const fs::path& target, std::string* why) {
    auto refuse = [&](std::string reason) -> std::optional<fs::path> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    if (target.empty()) return refuse("no file name");
    struct stat link {};
    // Nothing there (or a folder on the way missing, no right to look): the write itself fails
    // and says why.
    if (::lstat(target.c_str(), &link) != 0) return target;
    if (S_ISREG(link.st_mode)) return target;
    if (!S_ISLNK(link.st_mode)) return refuse(target.string() + " exists and is " + kindOf(link.st_mode));
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0)
        return refuse(target.string() + " is a link to nothing usable (" + systemReason(errno) + ")");
    if (!S_ISREG(info.st_mode))
        return refuse(target.string() + " is a link to " + kindOf(info.st_mode) + ", not to a regular file");
    std::error_code ec;
    fs::path resolved = fs::canonical(target, ec);
    if (ec) return refuse(target.string() + ": " + ec.message());
    return resolved;
}

void removeDeadTemporaries(const fs::path& folder, std::string_view prefix) {
    std::error_code ec;
    const fs::path dir = folder.empty() ? fs::path(".") : folder;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const long pid = ownerOf(std::string_view(name).substr(prefix.size()));
        if (pid <= 0 || pid == long(::getpid())) continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to judge
        std::error_code typeError;
        if (!fs::is_regular_file(it->symlink_status(typeError)) || typeError) continue;
        ::unlink(it->path().c_str());
    }
}

}  // namespace kalimo::platform
