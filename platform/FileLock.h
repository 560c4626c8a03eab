#pragma once
// Advisory locks on lock files (flock): released by the kernel when the holder dies, so a crash
// never leaves a stale lock behind.

#include <filesystem>
#include <string>

namespace kalimo::platform {

// Folder for lock files: $XDG_RUNTIME_DIR, else /tmp.
std::filesystem::path runtimeDir();

// Holds an exclusive lock on a lock file for its lifetime, waiting for other holders.
class FileLock {
public:
    explicit FileLock(const std::filesystem::path& lockFile);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Lock file in runtimeDir() that serialises read-modify-write cycles on one data file; named
// after the file's absolute path so that every process finds the same one.
std::filesystem::path lockFileFor(const std::filesystem::path& dataFile);

// A named single-instance guard: the first process that asks for a name keeps it until it ends;
// later ones are refused at once. Never released before exit.
bool acquireInstance(const std::string& name);

// True while some process holds the guard `name` (looks without taking it).
bool instanceHeld(const std::string& name);

}  // namespace kalimo::platform
