#pragma once
// The album player window: a top-most window over the whole screen in which the engine presents
// its frames. It shows the loading text (and, in the clip variant, a clip of the clip store with a
// countdown), hands the show to the render thread and closes when the user comes back.

#include "core/AppContext.h"
#include "saver/FlashControl.h"
#include "saver/PlayerHolder.h"
#include "saver/PlayerWindowRun.h"
#include "ui/ShowOverlay.h"

#include <QDialog>
#include <QTimer>

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QScreen;

namespace kalimo {

struct PlayerWindowOptions {
    AppContext* context = nullptr;       // required
    PlayerHolder* holder = nullptr;      // required: the stage and flags of the show
    ShowSession* show = nullptr;         // required: the clip and the start time of the show
    int outputWidth = 1024;
    int outputHeight = 768;
    // Makes the clip control; empty or returning null gives the plain variant.
    FlashControlFactory makeControl;
    // Opens the engine's display in the window (after initDisplay: the particle sheet); negative on
    // failure. Empty: the display cannot be opened.
    std::function<int(QWidget* window)> initDisplay;
    std::function<void()> releaseSurfaces;
    // Presses and releases the left button where the cursor is; empty where the platform has no
    // such service.
    std::function<void()> syntheticClick;
    bool testFunctions = false;          // TEST_FUNCTION_FLAG
    // Every other screen shows the same frame, scaled to it (ALL_SCREENS); else the window keeps
    // to the main screen.
    bool allScreens = false;
    std::function<std::int64_t()> clock; // playerClockMs when empty; must match the render thread's
};

class PlayerWindow : public QDialog, private PlayerWindowHost {
public:
    explicit PlayerWindow(const PlayerWindowOptions& options);
    ~PlayerWindow() override;

    PlayerWindowRun& run() { return *run_; }
    bool clipVariant() const { return control_ != nullptr; }
    // The clip control until the clip is over (null in the plain variant).
    FlashControl* control() { return control_.get(); }
    // Output rectangle to window rectangle: the frame is scaled to fit the window.
    QRect toWindow(const PixelRect& area) const;
    QLabel* statusLabel() const { return statusLabel_; }
    // The screens the show is seen on: this window's and those of its mirrors.
    std::vector<QScreen*> shownScreens() const;
    // The windows that repeat the show on the other screens. Each is a window of its own, a child
    // of this one named "showMirror": the window's display paints every frame into them too.
    std::vector<QWidget*> mirrors() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // PlayerWindowHost
    void armTimer(PlayerTimer timer, int ms) override;
    void disarmTimer(PlayerTimer timer) override;
    DisplayMode currentDisplayMode() override { return mode_; }
    void setDisplayMode(const DisplayMode& mode) override;
    void coverScreen() override;
    void placeWindow(int width, int height) override;
    void placeControl(const PixelRect& area) override;
    void releaseControl() override;
    void placeStatus(const PixelRect& area) override;
    void setStatusText(const std::string& text) override;
    void showStatus(bool visible) override;
    void placeCountdown(const CountdownLayout& layout) override;
    void showCountdown(bool visible) override;
    void setCountText(const std::string& text) override;
    int initDisplay() override;
    void releaseSurfaces() override;
    Foreground foreground() override;
    void takeForeground() override;
    void openLink(const std::string& link) override;
    void closeWindow() override;

    QTimer& timerFor(PlayerTimer timer);
    std::int64_t nowMs() const;
    bool ownsObject(QObject* object) const;
    void placeLabels();
    // Mirrors for the screens that should have one and have none; those of screens gone are dropped.
    void updateMirrors();
    QRect showScreenGeometry() const;

    PlayerWindowOptions options_;
    std::unique_ptr<FlashControl> control_;
    std::unique_ptr<PlayerWindowRun> run_;
    QTimer startTimer_, statusTimer_, focusTimer_, closeTimer_;
    QLabel* statusLabel_ = nullptr;
    std::unique_ptr<CountdownOverlay> countdownLabels_;
    QLineEdit* focusBox_ = nullptr;      // plain variant: the focus target
    QWidget* clipWindow_ = nullptr;      // clip variant: the window the clip plays in
    // There is no display mode change on this platform: the window covers the screen and the
    // frame is scaled into it. The mode the show sees is kept here.
    DisplayMode mode_;
    PixelRect controlArea_, statusArea_;
    CountdownLayout countdown_;
    QPointer<QScreen> showScreen_;
    std::vector<QPointer<QWidget>> mirrors_;
    bool opened_ = false;
    bool wasActive_ = false;
};

}  // namespace kalimo
