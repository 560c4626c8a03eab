#pragma once
// The idle watch and the screensaver launch of the main role, running on the user-interface
// thread: the 1000 ms tick, the screen-change check, the launch with its show on every screen, and
// the lock. The rules are IdleWatch and SaverLauncher; this class feeds them from the session and
// the settings and carries out what they decide.

#include "core/AppContext.h"
#include "core/Clock.h"
#include "core/Process.h"
#include "saver/FlashControl.h"
#include "saver/IdleSource.h"
#include "saver/IdleWatch.h"
#include "saver/MusicControl.h"
#include "saver/PlayerHolder.h"
#include "saver/SaverLauncher.h"
#include "ui/SaverShow.h"

#include <QImage>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kalimo {

struct SaverRuntimeOptions {
    AppContext* context = nullptr;          // required
    PlayerHolder* holder = nullptr;         // required for albums; a render thread must run on it
    ShowSession* showSession = nullptr;     // required: the shows' clip fields and clip history
    std::shared_ptr<MusicControl> music;    // may be null
    IdleSource* session = nullptr;          // required
    Process* process = nullptr;             // required: the channel window and the lock guard
    Clock* clock = nullptr;                 // the steady clock when null
    IdleTimes idleTimes;                    // the idle watch's minute, holds and tick
    FlashControlFactory makeControl;        // empty: no Flash player
    WindowDisplayFactory makeDisplay;       // the show window's display (required for albums)
    // Starts the guard process that locks if this one dies during a show; null when none could start.
    std::function<std::unique_ptr<ArmedLockGuard>(Process&)> armLockGuard;
    // The Flash probe's answer; Unknown until it has answered. Empty: Available when makeControl
    // is set, else Missing.
    std::function<FlashState()> flashState;
    std::function<void()> syntheticClick;
    // The screensaver page: saves its settings (save-and-validate) and gives its file list. Empty:
    // nothing to save, and the list made from the album or Flash folder with LAST_SEL_1/LAST_SEL_2.
    std::function<void()> saveSettings;
    std::function<SaverFileList(int saverType)> fileList;
    // A message for the user (caption "提示"); empty: a message box.
    std::function<void(const std::string&)> showMessage;
    // Told once when the session gives no sign of the user at all (Wayland without an idle
    // service): the screensaver page shows it.
    std::function<void(const std::string&)> idleNotice;
    // Told when a show starts and ends (the tray disables "预览屏保" and "锁机" meanwhile).
    std::function<void(bool running)> showStateChanged;
    // The host calls tick() every second (the main window's idle-watch timer); no timer of its own.
    bool tickedByHost = false;
    // Ends a show after this many ms (scripted runs); 0 never.
    std::int64_t endShowAfterMs = 0;
    // Show output size; 0: the primary screen's size.
    int outputWidth = 0;
    int outputHeight = 0;
};

// The state for `kalimo-tool saver state`.
struct SaverRuntimeState {
    std::int64_t idleMs = 0;           // now − idleSince
    std::int64_t nextLaunchInMs = 0;   // until the first tick that would launch
    bool sessionLocked = false;
    bool inhibited = false;
    bool showRunning = false;
    bool sessionTellsIdle = true;      // false: no cursor and no session idle time (Wayland without a service)
    int launches = 0;
    std::int64_t lastLaunchToCoversMs = -1;   // launch decision to every screen covered
    std::int64_t lastLaunchToWindowsMs = -1;  // launch decision to the show's window (album loaded)
    int lastCoveredScreens = 0;
    int lastShownScreens = 0;          // screens the last show was seen on (the rest stayed black)
    std::string lastReason;            // why the last launch showed nothing
};

class SaverRuntime : public QObject, private LaunchHost {
public:
    explicit SaverRuntime(SaverRuntimeOptions options);
    ~SaverRuntime() override;

    // Starts the 1000 ms tick (first after 60 ms) and the idle clock.
    void start();
    // Tray "预览屏保", the page's preview, the control socket: a launch 10 ms from now. Ignored
    // during a show or a launch.
    void requestLaunch();
    // Tray "锁机": restarts the idle clock and locks; says so when nothing could lock.
    bool lockWorkstationNow();
    bool showRunning() const { return launcher_.busy(); }
    // Ends the show under way as a key press would, also before its window is up (Exit during a
    // show); nothing when none runs.
    void endShow();
    // How long the user has given no input, as the idle source in use tells it.
    std::int64_t sessionIdleMs() const { return watch_.sessionIdleMs(nowMs()); }
    SaverRuntimeState state();
    std::string stateText();
    // One tick now (tests and the tool).
    void tick();
    IdleWatch& watch() { return watch_; }

private:
    // LaunchHost
    void saveSettings() override;
    int saverType() override;
    bool lockOnResume() override;
    SaverFileList fileList() override;
    FlashState flashState() override;
    bool sessionLocked() override;
    std::uint32_t randomNumber() override;
    bool fileExists(const std::filesystem::path& file) override;
    std::filesystem::path albumDir() override;
    std::filesystem::path flashDir() override;
    void startShowMusic() override;
    bool startChannel() override;
    std::unique_ptr<ArmedLockGuard> armLockGuard() override;
    void runShow(LaunchAction kind, const std::filesystem::path& file, const std::function<void()>& closed) override;
    bool lock() override;
    void lockFailed() override;

    void runLaunch(bool fromIdle);
    void checkScreen(std::int64_t now);
    std::int64_t nowMs() const;

    SaverRuntimeOptions options_;
    IdleWatch watch_;
    SaverLauncher launcher_;
    QTimer tickTimer_;
    bool launchPending_ = false;
    IdleActions pendingActions_;
    bool warnedNoIdle_ = false;
    // Last desktop grab per screen, and when.
    std::vector<QImage> snapshots_;
    std::int64_t lastScreenCheck_ = 0;
    SaverRuntimeState last_;
    std::int64_t launchStartedMs_ = 0;
    std::function<void()> endShow_;
    // An end asked for before the show's window was up: it ends as soon as it is.
    bool endRequested_ = false;
};

// The list "屏保文件:" made from a folder: "无", "随机", the file names without extension (sorted),
// the current entry from the stored choice ("" is "无").
SaverFileList folderFileList(const std::filesystem::path& folder, const std::string& extension,
                             const std::string& storedChoice);

}  // namespace kalimo
