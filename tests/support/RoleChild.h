#pragma once
// A kalimo process started by a test with its own environment; killed and reaped when the test
// ends, so none outlives it.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/Wait.h"

extern char** environ;

namespace kalimo::test {

class RoleChild {
public:
    RoleChild(const std::vector<std::string>& args, const std::vector<std::string>& env) {
        std::vector<std::string> argStore{KALIMO_BIN};
        argStore.insert(argStore.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : argStore) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envStore = env;
        for (char** e = environ; *e; ++e) {
            std::string entry(*e);
            std::string name = entry.substr(0, entry.find('=') + 1);
            bool overridden = false;
            for (const auto& o : env) overridden = overridden || o.rfind(name, 0) == 0;
            if (!overridden) envStore.push_back(entry);
        }
        std::vector<char*> envp;
        for (auto& e : envStore) envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, KALIMO_BIN, nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    }
    ~RoleChild() {
        if (pid_ > 0 && running()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool started() const { return pid_ > 0; }
    bool running() {
        if (exited_ || pid_ <= 0) return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return !exited_;
    }
    // Waits up to `ms` for the process to end; its exit status, or nothing while it still runs.
    std::optional<int> waitExit(int ms) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (running() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (running()) return std::nullopt;
        return status_;
    }
    void signal(int sig) {
        if (pid_ > 0 && running()) ::kill(pid_, sig);
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    int status_ = -1;
};

}  // namespace kalimo::test
