#pragma once
// The screensaver launch with its before-and-after steps, around the decision of SaverLaunch: the
// settings saved, the channel window or one show, the lock the user asked for. The widgets, the
// show and the session are reached through LaunchHost, so the order of the steps is tested with a
// fake host.

#include "core/Clock.h"
#include "saver/SaverLaunch.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace kalimo {

// Locks the session if the main process dies while it is armed (see platform/LockGuard).
class ArmedLockGuard {
public:
    virtual ~ArmedLockGuard() = default;
    // The show ended normally: the guard goes without locking.
    virtual void disarm() = 0;
};

class LaunchHost {
public:
    virtual ~LaunchHost() = default;
    // The screensaver page's settings written to CONFIG (save-and-validate).
    virtual void saveSettings() = 0;
    virtual int saverType() = 0;            // LAST_TYPE, after saving
    virtual bool lockOnResume() = 0;        // PASSWORD
    virtual SaverFileList fileList() = 0;   // refreshed
    virtual FlashState flashState() = 0;
    virtual bool sessionLocked() = 0;
    virtual std::uint32_t randomNumber() = 0;
    virtual bool fileExists(const std::filesystem::path& file) = 0;
    virtual std::filesystem::path albumDir() = 0;
    virtual std::filesystem::path flashDir() = 0;
    // The music before a channel show (album and Flash shows start theirs themselves).
    virtual void startShowMusic() = 0;
    // The channel window (our own executable with " ,-AppFlat"); false when it could not start.
    virtual bool startChannel() = 0;
    // A small process that locks if this one dies during the show; null where none could start.
    virtual std::unique_ptr<ArmedLockGuard> armLockGuard() = 0;
    // Plays the show and returns once it is over. `closed` is called as soon as the show's window
    // has closed, before the engine is taken down (the lock comes first).
    virtual void runShow(LaunchAction kind, const std::filesystem::path& file, const std::function<void()>& closed) = 0;
    // Runs the lock chain; false when nothing could lock.
    virtual bool lock() = 0;
    // Tells the user the lock failed ("锁定工作站失败!").
    virtual void lockFailed() = 0;
};

struct LaunchOutcome {
    LaunchDecision decision;
    bool shown = false;      // a show ran (album or Flash)
    bool channel = false;    // the channel window was started
    bool lockTried = false;
    bool locked = false;
};

class SaverLauncher {
public:
    explicit SaverLauncher(LaunchHost& host) : host_(host) {}
    // Runs one launch (idle watch, tray "预览屏保", the page's preview, the control socket). A request
    // while a show is on or a launch is under way changes nothing.
    LaunchOutcome launch();
    // Tray "锁机" (and the lock after a show): runs the lock chain, says so when it failed.
    bool lockNow();
    bool busy() const { return launching_.load() || running_.load(); }
    bool running() const { return running_.load(); }

private:
    LaunchHost& host_;
    std::atomic<bool> launching_{false};
    std::atomic<bool> running_{false};
};

}  // namespace kalimo
