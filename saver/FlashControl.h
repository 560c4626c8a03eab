#pragma once
// A Flash movie player that can sit in a window: the operations the screensaver and the player
// host use. Implemented by the web-hosted player (platform/web/FlashView.h); tests use fakes.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

class QWidget;

namespace kalimo {

enum class FlashMovieState {
    Empty,    // nothing loaded
    Loading,  // asked to load, not yet playing
    Ready,    // the movie is loaded and its first frame is on its way
    Failed,   // the movie could not be loaded
};

class FlashControl {
public:
    virtual ~FlashControl() = default;

    // The widget to place in a window (may be null for a control without a picture).
    virtual QWidget* widget() = 0;

    // 0xRRGGBB, painted around and behind the movie.
    virtual void setBackgroundColor(std::uint32_t rgb) = 0;
    // Whether the movie starts again after its last frame.
    virtual void setLoop(bool loop) = 0;
    virtual bool loop() const = 0;
    // Loads a movie file into a layer (only layer 0 exists) and starts it.
    virtual void loadMovie(int layer, const std::filesystem::path& file) = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    virtual void gotoFrame(int frame) = 0;
    // False for a player that cannot be sent to a frame: the frame jumps are then written into the
    // movie it is given.
    virtual bool canGotoFrame() const { return true; }
    // 1-based frame numbers; 0 when not known.
    virtual int totalFrames() const = 0;
    virtual int currentFrame() const = 0;

    virtual FlashMovieState movieState() const = 0;
    // Called once per load when the movie state becomes Ready or Failed.
    virtual void setLoadListener(std::function<void(FlashMovieState)> listener) = 0;
};

// Makes a control whose widget is a child of `parent`; null when no Flash player is available.
using FlashControlFactory = std::function<std::unique_ptr<FlashControl>(QWidget* parent)>;

}  // namespace kalimo
