#pragma once
// The guard that locks the session if the main process dies during a show with password
// protection: a crash of the player must never leave the desktop open.
//
// The main process holds a flock on a marker file in the runtime folder (opened close-on-exec, so
// no child keeps the lock) and starts the guard, which waits for that lock. The kernel releases it
// when the main process ends for whatever reason; the guard then reads the marker: "armed" means
// the show never ended normally, and it locks. A normal end marks the file "done" first.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kalimo::platform {

inline constexpr const char* kLockGuardSwitch = "-LockGuard";

class LockGuardMarker {
public:
    // Creates and locks a fresh marker file in `folder`; null when it cannot.
    static std::unique_ptr<LockGuardMarker> create(const std::filesystem::path& folder);
    ~LockGuardMarker();
    const std::filesystem::path& file() const { return file_; }
    // The show ended normally: the guard leaves without locking.
    void disarm();

private:
    LockGuardMarker(std::filesystem::path file, int fd) : file_(std::move(file)), fd_(fd) {}
    std::filesystem::path file_;
    int fd_ = -1;
};

// The role argument that starts the guard for `marker` (" ,-LockGuard,<file>").
std::string lockGuardArgument(const std::filesystem::path& marker);
// The marker file named by a command line, when it is the guard's; nothing otherwise.
std::optional<std::filesystem::path> lockGuardMarkerFrom(const std::string& commandArgument);

// The guard's whole life: waits for the main process to let go of the marker, calls `lock` when the
// show had not ended, removes the marker. Returns 0, or 1 when the marker could not be read.
int runLockGuard(const std::filesystem::path& marker, const std::function<void()>& lock);

}  // namespace kalimo::platform
