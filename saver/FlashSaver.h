#pragma once
// The Flash screensaver's run: an optional clip from the clip store with a countdown, then the
// chosen animation, looped, until the user comes back. This is the window's logic without the
// window: the window (FlashSaverWindow) owns the timers and widgets and forwards their events here,
// so the rules can be driven by tests with a fake clock.

#include "saver/FlashControl.h"
#include "saver/ClipStore.h"
#include "formats/SwfFrameJumps.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace kalimo {

struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PixelRect&) const = default;
};

// The clip: 640 x 480 in the middle of the screen.
PixelRect clipArea(int screenWidth, int screenHeight);
// The animation: the whole screen when FLASH_PLAY_SCALE is 1, else two thirds of it, centred.
PixelRect animationArea(int screenWidth, int screenHeight, int playScale);

// The frame jumps of the animation: a movie of more than 20 frames starts at frame 20; one of more
// than 100 goes back to frame 12 once it reaches 30 frames before its end.
std::vector<SwfFrameJump> screensaverFrameJumps(int frameCount);

// The three countdown labels above a clip whose top-left corner is (x, y).
struct CountdownLayout {
    PixelRect remain;   // "剩余", right-aligned
    PixelRect count;    // seconds left
    PixelRect seconds;  // "秒"
};
CountdownLayout countdownLayout(int x, int y);

enum class FlashTimer { Clip, Loop, Foreground };
inline constexpr int kClipWatchMs = 20;
inline constexpr int kLoopWatchMs = 500;
inline constexpr int kForegroundWatchMs = 50;
// From opening the window to choosing the clip.
inline constexpr int kFlashStartDelayMs = 50;

enum class FlashInput { Key, SystemKey, FocusLost, LeftButton, RightButton };

// What the run needs from its window.
class FlashSaverHost {
public:
    virtual ~FlashSaverHost() = default;
    virtual void startWatch(FlashTimer timer, int periodMs) = 0;
    virtual void stopWatch(FlashTimer timer) = 0;
    virtual void placeControl(const PixelRect& area) = 0;  // 0 x 0 hides it
    virtual void placeCountdown(const CountdownLayout& layout) = 0;
    virtual void showCountdown(bool visible) = 0;
    virtual void setCountText(const std::string& text) = 0;
    virtual void repaintControl() = 0;
    // True when the foreground window is the screensaver (or its owner) or the movie.
    virtual bool foregroundIsOurs() = 0;
    // Brings the window back to the foreground with the focus, repaints it and clicks it.
    virtual void takeForeground() = 0;
    // Keeps the system's own screensaver from starting.
    virtual void keepSystemSaverOff() = 0;
    virtual void openLink(const std::string& link) = 0;
    virtual void closeWindow() = 0;
};

struct FlashSaverSetup {
    std::filesystem::path movieFile;
    int playScale = 1;  // FLASH_PLAY_SCALE
    int screenWidth = 0;
    int screenHeight = 0;
    // Picks the clip of this run (the clip store's choice).
    std::function<ClipChoice()> chooseClip;
    // Where a copy of the movie with its frame jumps written in goes when the control cannot go to
    // a frame (a temporary file of the run); empty: the movie plays as it is.
    std::filesystem::path jumpMovieFile;
};

class FlashSaverRun {
public:
    enum class Phase { Opening, Clip, Animation, Ended };

    FlashSaverRun(FlashSaverHost& host, FlashControl& control, FlashSaverSetup setup);

    // The window opened: the control starts hidden on black.
    void open();
    // kFlashStartDelayMs after opening: clip choice, clip start, watches.
    void start(std::int64_t nowMs);
    void clipTick(std::int64_t nowMs);
    void loopTick();
    void foregroundTick();
    void input(FlashInput input, std::int64_t nowMs);
    // Ends the run once; later calls do nothing.
    void end();

    Phase phase() const { return phase_; }
    const ClipChoice& clip() const { return clip_; }

private:
    FlashSaverHost& host_;
    FlashControl& control_;
    FlashSaverSetup setup_;
    Phase phase_ = Phase::Opening;
    ClipChoice clip_;
    std::int64_t startMs_ = 0;
    bool started_ = false;
    bool countdownShown_ = false;
    std::string countText_;
    int misses_ = 0;
    bool jumpsInMovie_ = false;  // the movie itself does the frame jumps
};

}  // namespace kalimo
