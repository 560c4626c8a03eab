#include "platform/SystemProcess.h"

#include "platform/ExecutablePath.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

extern char** environ;

namespace kalimo::platform {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using SteadyTime = std::chrono::steady_clock::time_point;

// Children still running, each watched by a reaper thread of its own. The reapers hold this
// table, not the adapter, so the adapter may go away before its children end.
struct SystemProcess::Children {
    std::mutex mutex;
    std::map<pid_t, SteadyTime> endAt;  // running children; a deadline once endAfter asked for one

};

namespace {

// Reaps the child in the background, ending it first once its deadline has passed.
void watch(const std::shared_ptr<SystemProcess::Children>& children, pid_t pid) {
    {
        std::lock_guard lock(children->mutex);
        children->endAt[pid] = SteadyTime::max();
    }
    auto reap = [pid](SystemProcess::Children& table) {
        for (;;) {
            if (::waitpid(pid, nullptr, WNOHANG) != 0) break;  // ended (or reaped elsewhere)
            SteadyTime deadline;
            {
                std::lock_guard lock(table.mutex);
                deadline = table.endAt[pid];
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                // Not reaped yet, so the id is still this child's.
                ::kill(pid, SIGKILL);
                while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
                }
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
        std::lock_guard lock(table.mutex);
        table.endAt.erase(pid);
    };
    try {
        std::thread([reap, children] { reap(*children); }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child stays a zombie until this process ends.
    }
}

}  // namespace

namespace {

struct SpawnAttributes {
    posix_spawnattr_t attr;
    explicit SpawnAttributes(bool ownSession) {
        posix_spawnattr_init(&attr);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (ownSession) flags |= POSIX_SPAWN_SETSID;
        posix_spawnattr_setflags(&attr, flags);
        // The child starts with no blocked signals and default handlers, whatever ours are.
        sigset_t none, defaults;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attr, &none);
        sigfillset(&defaults);
        sigdelset(&defaults, SIGKILL);
        sigdelset(&defaults, SIGSTOP);
        posix_spawnattr_setsigdefault(&attr, &defaults);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attr); }
};

// argv for posix_spawn: the program followed by the arguments, each one word as given.
std::optional<pid_t> spawn(const std::string& program, const std::vector<std::string>& args, bool ownSession) {
    if (program.empty()) return std::nullopt;
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    SpawnAttributes attributes(ownSession);
    pid_t pid = 0;
    // posix_spawnp looks a bare name up on PATH and takes a name with a slash as a path.
    if (::posix_spawnp(&pid, program.c_str(), nullptr, &attributes.attr, argv.data(), environ) != 0)
        return std::nullopt;
    return pid;
}

bool hasScheme(const std::string& text, std::string& scheme) {
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return false;
    }
    scheme = text.substr(0, colon);
    for (char& c : scheme) c = char(std::tolower(static_cast<unsigned char>(c)));
    return true;
}

}  // namespace

std::string openTarget(const std::string& pathOrUrl) {
    if (pathOrUrl.empty()) return {};
    std::string scheme;
    if (hasScheme(pathOrUrl, scheme)) {
        if (scheme == "http" || scheme == "https" || scheme == "file" || scheme == "mailto") return pathOrUrl;
        return {};
    }
    std::error_code ec;
    const fs::path absolute = fs::absolute(fs::path(pathOrUrl), ec);
    return ec ? std::string() : absolute.lexically_normal().string();
}

SystemProcess::SystemProcess(fs::path self) : self_(std::move(self)), children_(std::make_shared<Children>()) {
    if (self_.empty()) self_ = executablePath();
}

SystemProcess::~SystemProcess() = default;

std::optional<long> SystemProcess::startSelf(const std::string& roleArgument) {
    if (self_.empty()) return std::nullopt;
    return startProgram(self_.string(), {roleArgument});
}

std::optional<long> SystemProcess::startProgram(const std::string& program, const std::vector<std::string>& args) {
    const auto pid = spawn(program, args, true);
    if (!pid) return std::nullopt;
    watch(children_, *pid);
    return *pid;
}

bool SystemProcess::openUrl(const std::string& pathOrUrl) {
    const std::string target = openTarget(pathOrUrl);
    return !target.empty() && startProgram("xdg-open", {target}).has_value();
}

std::optional<int> SystemProcess::runProgram(const std::string& program, const std::vector<std::string>& args) {
    const auto pid = spawn(program, args, false);
    if (!pid) return std::nullopt;
    int status = 0;
    while (::waitpid(*pid, &status, 0) < 0) {
        if (errno != EINTR) return std::nullopt;
    }
    if (!WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

void SystemProcess::endAfter(long pid, int graceMs) {
    std::lock_guard lock(children_->mutex);
    auto it = children_->endAt.find(pid_t(pid));
    if (it == children_->endAt.end()) return;
    it->second = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, graceMs));
}

}  // namespace kalimo::platform
