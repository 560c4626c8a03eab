#pragma once
// The Flash player control on this platform: Ruffle, the WebAssembly Flash player, runs in a web
// view and is driven through JavaScript. Ruffle is not part of the sources: scripts/install-ruffle
// puts it beside the executables as "ruffle/" (its ruffle.js and .wasm files).
//
// Ruffle offers no frame numbers, so the frame count and rate come from the movie's header and the
// current frame is the time the movie has been playing times its rate, wrapped when it loops.
// Ruffle cannot be sent to a frame (canGotoFrame is false): its users write the jumps into the movie
// (formats/SwfFrameJumps.h) and gotoFrame does nothing. Loop off is played as a pause once the last
// frame is due.

#include "platform/web/WebModule.h"
#include "saver/FlashControl.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <QWebEngineView>

#include <filesystem>

namespace kalimo::web {

// A Flash view, or null when Ruffle is not installed.
std::unique_ptr<FlashControl> createFlashView(QWidget* parent);
FlashControlFactory flashViewFactory();

class FlashPage;

class FlashView : public QWebEngineView, public FlashControl {
    Q_OBJECT
public:
    FlashView(const std::filesystem::path& ruffleDir, QWidget* parent);
    ~FlashView() override;

    QWidget* widget() override { return this; }
    void setBackgroundColor(std::uint32_t rgb) override;
    void setLoop(bool loop) override;
    bool loop() const override { return loop_; }
    void loadMovie(int layer, const std::filesystem::path& file) override;
    void play() override;
    void stop() override;
    void gotoFrame(int frame) override;
    bool canGotoFrame() const override { return false; }
    int totalFrames() const override { return totalFrames_; }
    int currentFrame() const override;
    FlashMovieState movieState() const override { return state_; }
    void setLoadListener(std::function<void(FlashMovieState)> listener) override { listener_ = std::move(listener); }

    // How long a movie may take to load before it counts as failed.
    void setLoadTimeout(int ms) { loadTimeoutMs_ = ms; }

private:
    friend class FlashPage;
    void runScript(const QString& script);
    void onPageLoaded(bool ok);
    void onPlayerMessage(const QString& message);
    void finishLoad(FlashMovieState state);
    qint64 playedMs() const;
    void checkEnd();

    FlashPage* page_ = nullptr;
    bool pageReady_ = false;
    bool pageFailed_ = false;
    QStringList pending_;
    std::function<void(FlashMovieState)> listener_;

    FlashMovieState state_ = FlashMovieState::Empty;
    int serial_ = 0;
    bool loop_ = true;
    bool playing_ = false;   // what the movie is asked to do
    int totalFrames_ = 0;
    double frameRate_ = 0;
    // Play time: completed stretches plus the running one.
    qint64 playedBeforeMs_ = 0;
    QElapsedTimer running_;
    QTimer loadTimeout_;
    QTimer endWatch_;
    int loadTimeoutMs_ = 90000;
};

}  // namespace kalimo::web
