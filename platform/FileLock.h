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
// runtime folder: an flock on the folder that holds the file, so that nothing is left beside the
// user's files (a lock file there would be litter in a photo folder). The lock covers every data
// file of that folder. Where the folder cannot be opened (no read permission), the lock is a file
// in runtimeDir() named after the data file instead, and the process says so once on stderr; where
// there is no folder there is nothing to guard (the write fails by itself) and nothing is held.
// An empty lock file ".NAME.lock" that an earlier version left beside the data file is removed.
//
// Hold it only around the read, the change and the atomic rename; never take a second one for a
// file of the same folder in the same thread (it would wait for ever).
class DataFileLock {
public:
    explicit DataFileLock(const std::filesystem::path& dataFile);
    DataFileLock(const DataFileLock&) = delete;
    DataFileLock& operator=(const DataFileLock&) = delete;
    bool held() const { return lock_.held(); }
    // What was locked: the data file's folder, or the fallback lock file in runtimeDir().
    const std::filesystem::path& lockFile() const { return lockFile_; }

private:
    FileLock lock_;
    std::filesystem::path lockFile_;
};

// The lock file an earlier version kept beside a data file: "DIR/.NAME.lock".
std::filesystem::path lockFileFor(const std::filesystem::path& dataFile);
// The fallback lock file in runtimeDir(), named after the data file's absolute path.
std::filesystem::path runtimeLockFileFor(const std::filesystem::path& dataFile);

// A named single-instance guard: the first process that asks for a name keeps it until it ends;
// later ones are refused at once. Never released before exit.
bool acquireInstance(const std::string& name);

// True while some process holds the guard `name` (looks without taking it).
bool instanceHeld(const std::string& name);

}  // namespace kalimo::platform
