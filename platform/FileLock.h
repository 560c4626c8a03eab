#pragma once
// Advisory locks on lock files (flock): released by the kernel when the holder dies, so a crash
// never leaves a stale lock behind.

#include <filesystem>
#include <string>

namespace kalimo::platform {

// Folder for lock files that guard no particular file (single-instance guards):
// $XDG_RUNTIME_DIR, else /tmp.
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
    friend class DataFileLock;
    FileLock() = default;
    int fd_ = -1;
};

// The lock that serialises read-modify-write cycles on one data file ("cfty.xl", "msc.xl", a
// "Photo.ini", …). Every writer of the file takes this same lock, whatever its process, session or
// runtime folder: a lock file beside the data file, "." + its name + ".lock", opened without
// following a link. When that folder cannot hold one (read-only, not ours, a link planted there),
// the lock file lives in runtimeDir() instead and the process says so once on stderr.
//
// Hold it only around the read, the change and the atomic rename; never take it twice for one
// file in one thread (a second lock of the same file in the same process waits for ever).
class DataFileLock {
public:
    explicit DataFileLock(const std::filesystem::path& dataFile);
    DataFileLock(const DataFileLock&) = delete;
    DataFileLock& operator=(const DataFileLock&) = delete;
    bool held() const { return lock_.held(); }
    // Where the lock was taken: lockFileFor(dataFile), or the fallback in runtimeDir().
    const std::filesystem::path& lockFile() const { return lockFile_; }

private:
    FileLock lock_;
    std::filesystem::path lockFile_;
};

// The lock file beside a data file: "DIR/.NAME.lock".
std::filesystem::path lockFileFor(const std::filesystem::path& dataFile);
// The fallback lock file in runtimeDir(), named after the data file's absolute path.
std::filesystem::path runtimeLockFileFor(const std::filesystem::path& dataFile);

// A named single-instance guard: the first process that asks for a name keeps it until it ends;
// later ones are refused at once. Never released before exit.
bool acquireInstance(const std::string& name);

// True while some process holds the guard `name` (looks without taking it).
bool instanceHeld(const std::string& name);

}  // namespace kalimo::platform
