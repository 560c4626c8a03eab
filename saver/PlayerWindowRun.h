#pragma once
// The album player window's logic without the window: opening, the start step that hands the show
// to the render thread, the status and focus timers with the clip countdown, the input rules and
// the ending. The window (PlayerWindow) owns the widgets and timers and forwards their events here,
// so every rule can be driven by tests with a fake host and a fake clock.

#include "core/AppContext.h"
#include "saver/FlashControl.h"
#include "player/PlayerEngine.h"
#include "saver/ClipStore.h"
#include "saver/FlashSaver.h"
#include "saver/ShowSession.h"

#include <cstdint>
#include <functional>
#include <string>

namespace kalimo {

// Milliseconds of the steady clock: the one clock the window and the render thread compare.
std::int64_t playerClockMs();

inline constexpr char kLoadingText[] = "数据导入中，请稍候... (F5 截图)";
inline constexpr char kLoadFailedText[] = "文件格式错误，导入失败!";
inline constexpr char kModeFailedText[] = "屏幕分辨率设置失败！";

inline constexpr int kStartStepDelayMs = 20;
inline constexpr int kStatusTimerMs = 50;
inline constexpr int kFocusTimerMs = 50;
inline constexpr int kCloseDelayMs = 50;
// A left click this soon after opening is the click that started the show, not the user coming back.
inline constexpr int kClickGraceMs = 1000;
// The clip gives way this long before its time is up.
inline constexpr int kClipLeadMs = 100;

struct DisplayMode {
    int width = 0, height = 0, depth = 0, refresh = 0;
    bool operator==(const DisplayMode&) const = default;
};

enum class PlayerTimer { Start, Status, Focus, Close };
enum class Foreground { Ours, Other, None };
enum class PlayerInput { Key, LeftButton, RightButton };
enum class PlayerKey { Other, Space, F5 };

// What the logic needs from its window. Rectangles are in output coordinates (the W×H frame); the
// window maps them onto the screen it covers.
class PlayerWindowHost {
public:
    virtual ~PlayerWindowHost() = default;
    // Start and Close fire once; Status and Focus repeat until stopped.
    virtual void armTimer(PlayerTimer timer, int ms) = 0;
    virtual void disarmTimer(PlayerTimer timer) = 0;
    virtual DisplayMode currentDisplayMode() = 0;
    virtual void setDisplayMode(const DisplayMode& mode) = 0;
    // Top-most, in front, covering the whole screen at (0, 0).
    virtual void coverScreen() = 0;
    // Back to the saved mode's size at (0, 0).
    virtual void placeWindow(int width, int height) = 0;
    // The clip control (clip variant) or the focus box (plain variant); 0 × 0 hides it.
    virtual void placeControl(const PixelRect& area) = 0;
    // The clip control is no longer needed in this show: it may go at once (a movie player left
    // hidden still costs the frames their time).
    virtual void releaseControl() = 0;
    virtual void placeStatus(const PixelRect& area) = 0;
    virtual void setStatusText(const std::string& text) = 0;
    virtual void showStatus(bool visible) = 0;
    virtual void placeCountdown(const CountdownLayout& layout) = 0;
    virtual void showCountdown(bool visible) = 0;
    virtual void setCountText(const std::string& text) = 0;
    // Opens the engine's display in the window; negative on failure.
    virtual int initDisplay() = 0;
    virtual void releaseSurfaces() = 0;
    virtual Foreground foreground() = 0;
    // Brings the window to the front with the focus and clicks where the cursor is.
    virtual void takeForeground() = 0;
    virtual void openLink(const std::string& link) = 0;
    virtual void closeWindow() = 0;
};

struct PlayerWindowSetup {
    AppContext* context = nullptr;       // saverRunning
    ShowSession* show = nullptr;         // playbackStart and the clip fields
    PlayerSettings* settings = nullptr;  // stage, pause and screenshot request
    int outputWidth = 1024;
    int outputHeight = 768;
    FlashControl* control = nullptr;     // set: the clip variant
    std::function<ClipChoice()> chooseClip;
    bool testFunctions = false;          // TEST_FUNCTION_FLAG: the window does not fight for the foreground
};

class PlayerWindowRun {
public:
    PlayerWindowRun(PlayerWindowHost& host, PlayerWindowSetup setup);

    // The window is shown: save the mode, cover the screen, arm the start step.
    void open(std::int64_t nowMs);
    // kStartStepDelayMs after opening.
    void start(std::int64_t nowMs);
    void statusTick(std::int64_t nowMs);
    void focusTick(std::int64_t nowMs);
    // True when the input was taken (F5, space, anything that ends or is ignored); false lets it pass.
    bool input(PlayerInput input, PlayerKey key, std::int64_t nowMs);
    // Ends the show once: the window gives the display back and closes kCloseDelayMs later.
    void end();

    bool ending() const { return ending_; }
    bool started() const { return started_; }
    bool clipVariant() const { return setup_.control != nullptr; }
    // The clip control while it is still of use.
    FlashControl* control() const { return control_; }
    const DisplayMode& savedMode() const { return savedMode_; }

private:
    PixelRect centredStatus() const;
    bool clipOver(std::int64_t nowMs) const;
    void dropControl();

    PlayerWindowHost& host_;
    PlayerWindowSetup setup_;
    FlashControl* control_ = nullptr;
    DisplayMode savedMode_;
    std::int64_t openedMs_ = 0;
    bool ending_ = false;
    bool started_ = false;
    bool clipShowing_ = false;
    bool countdownShown_ = false;
    std::string statusText_;
    std::string countText_;
};

// The clip choice of a show: clears the clip fields of the session, chooses with the session's
// history and records the result there.
ClipChoice chooseShowClip(ShowSession& show, const ClipChoiceInput& input);

}  // namespace kalimo
