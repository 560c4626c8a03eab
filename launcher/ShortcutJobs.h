#pragma once
// The program search and the drive list of the system page. They run off the user-interface
// thread, coordinated through one request byte: the window asks (1 search, 2 drive list) or
// cancels (9); the worker marks its run (3) and the end (5), also after a cancel.

#include "core/ConfigStore.h"
#include "launcher/Drives.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kalimo::launcher {

enum ShortcutRequest : std::uint8_t {
    kRequestIdle = 0,
    kRequestSearch = 1,
    kRequestDrives = 2,
    kRequestRunning = 3,
    kRequestFinished = 5,
    kRequestCancel = 9,
};

// Where the jobs look; taken from the environment by `fromEnvironment`, replaced in tests.
struct ShortcutEnvironment {
    std::vector<std::filesystem::path> applicationFolders;
    std::string pathVariable;
    std::filesystem::path mountinfo = "/proc/self/mountinfo";
    std::filesystem::path byLabelDir = "/dev/disk/by-label";
    std::filesystem::path documents;
    std::vector<std::string> desktops;  // XDG_CURRENT_DESKTOP, for OnlyShowIn / NotShowIn
    static ShortcutEnvironment fromEnvironment();
};

struct SearchOutcome {
    std::vector<std::string> added;  // new records, in the order written
    // Every other installed application, by name: records offered to the user, not written.
    std::vector<std::string> others;
    int count = 0;                   // COUNT written
    bool cancelled = false;
};
// Search for installed programs: keeps the records of SOFT_2 whose path still exists, appends each
// known program found (a record already there is not added again), then writes COUNT, removes
// REFRESH and the keys after the list. A cancel ends the walk but still finishes the list. Every
// other installed application comes back in `others`, so that none is out of the user's reach.
SearchOutcome searchPrograms(ConfigStore& config, const ShortcutEnvironment& env,
                             const std::function<bool()>& cancelled = {});

// Drive list: one record per drive, then "我的文档", appended to SOFT_3 unless already there.
std::vector<std::string> driveRecords(const ShortcutEnvironment& env);
int buildDriveList(ConfigStore& config, const ShortcutEnvironment& env);

class ShortcutJobs {
public:
    ShortcutJobs(ConfigStore& config, ShortcutEnvironment env) : config_(config), env_(std::move(env)) {}
    ~ShortcutJobs() { stopThread(); }

    // False when a job is already asked for or running.
    bool requestSearch() { return ask(kRequestSearch); }
    bool requestDrives() { return ask(kRequestDrives); }
    void cancel();
    std::uint8_t state() const { return request_.load(); }
    bool finished() const { return request_.load() == kRequestFinished; }
    // Back to idle once the window has seen the end.
    void acknowledge();
    SearchOutcome lastSearch() const;

    // One turn of the worker: runs the job asked for, if any. The render thread calls it while no
    // show runs; until it does, startThread runs turns on a thread of our own.
    void turn();
    void startThread();
    void stopThread();

private:
    bool ask(std::uint8_t job);
    void wakeWorker();

    ConfigStore& config_;
    ShortcutEnvironment env_;
    std::atomic<std::uint8_t> request_{kRequestIdle};
    mutable std::mutex resultMutex_;
    SearchOutcome lastSearch_;
    std::atomic<bool> stop_{false};
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    std::thread thread_;
};

}  // namespace kalimo::launcher
