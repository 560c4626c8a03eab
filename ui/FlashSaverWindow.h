#pragma once
// The Flash screensaver window: a top-most window over the whole screen that plays the clip of the
// clip store and then the chosen animation, and closes when the user comes back.

#include "saver/FlashControl.h"
#include "saver/ClipStore.h"
#include "saver/FlashSaver.h"
#include "ui/ShowOverlay.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>

class QLabel;

namespace kalimo {

struct FlashSaverOptions {
    std::filesystem::path programDir;  // clip store and temporary clips
    std::filesystem::path movieFile;
    int playScale = 1;                 // FLASH_PLAY_SCALE
    ClipHistory* clipHistory = nullptr;  // kept by the launcher from show to show; required
    FlashControlFactory makeControl;
    std::function<void()> keepSystemSaverOff;  // may be empty
    std::function<void()> syntheticClick;      // may be empty (no such service)
    bool watchForeground = true;
    bool moveCursorAway = true;
};

class FlashSaverWindow : public QDialog, private FlashSaverHost {
public:
    // `control` is made by the options' factory; the window owns it.
    FlashSaverWindow(const FlashSaverOptions& options, std::unique_ptr<FlashControl> control);
    ~FlashSaverWindow() override;

    FlashSaverRun& run() { return *run_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // FlashSaverHost
    void startWatch(FlashTimer timer, int periodMs) override;
    void stopWatch(FlashTimer timer) override;
    void placeControl(const PixelRect& area) override;
    void placeCountdown(const CountdownLayout& layout) override;
    void showCountdown(bool visible) override;
    void setCountText(const std::string& text) override;
    void repaintControl() override;
    bool foregroundIsOurs() override;
    void takeForeground() override;
    void keepSystemSaverOff() override;
    void openLink(const std::string& link) override;
    void closeWindow() override;

    QTimer& timerFor(FlashTimer timer);
    std::int64_t nowMs() const { return clock_.elapsed(); }
    bool ownsObject(QObject* object) const;

    FlashSaverOptions options_;
    std::unique_ptr<FlashControl> control_;
    std::unique_ptr<FlashSaverRun> run_;
    QElapsedTimer clock_;
    QTimer clipTimer_, loopTimer_, foregroundTimer_;
    std::unique_ptr<CountdownOverlay> countdownLabels_;
    bool wasActive_ = false;
    bool cleaned_ = false;
};

// Shows the Flash screensaver modally and returns when it ended. False when no Flash control could
// be made (nothing was shown then).
bool runFlashSaver(const FlashSaverOptions& options);

}  // namespace kalimo
