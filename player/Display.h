#pragma once
// The presentation object of the player: a W×H back buffer the engine draws into, presented by
// `present`, and the factory of the engine's surfaces. Two implementations: OffscreenDisplay keeps
// the last presented frame (tests, rendering to files), QtDisplay paints into a window.

#include "player/Surface.h"

#include <memory>

class QImage;

namespace kalimo {

class Display {
public:
    virtual ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Creates the W×H back buffer and binds the output. Any failing step returns a negative status
    // and leaves the display unusable (created() false).
    int createWindowed(int width, int height);
    // Refreshes the output rectangle from the window.
    virtual void updateBounds() {}
    // Shows the whole back buffer. kNullPointer when the display is not created.
    virtual int present() = 0;
    // Fills the whole back buffer.
    int clear(Rgb colour);
    // Scaled copy of srcRect of `surface` into dstRect of the back buffer, keyed when the surface
    // has a colour key. A whole, unkeyed surface of the back buffer's size laid 1:1 over all of it
    // (every frame of a show) is not copied: the next present shows the surface itself, so it must
    // stay alive and unchanged until then. Reading the back buffer before that present makes the
    // copy; after it, the back buffer keeps what it held before.
    int stretchToBack(const Rect& dstRect, Surface* surface, const Rect& srcRect);
    // Drops the back buffer and unbinds the output; createWindowed may be called again.
    void release();

    bool created() const { return back_ != nullptr; }
    bool windowed() const { return windowed_; }
    Surface* backBuffer() {
        flushPending();
        return back_.get();
    }
    int width() const { return back_ ? back_->width() : 0; }
    int height() const { return back_ ? back_->height() : 0; }
    // The output area in screen coordinates, as of the last updateBounds.
    Rect windowRect() const { return windowRect_; }

    // Surface factory. On failure `out` is left empty and a negative status returned.
    int createSurface(int width, int height, std::unique_ptr<Surface>& out);  // display memory, else system
    int createSystemSurface(int width, int height, std::unique_ptr<Surface>& out);
    int createFromBitmap(const QImage& bitmap, std::unique_ptr<Surface>& out);  // bitmap's size, drawn 1:1

protected:
    Display() = default;
    virtual int openOutput(int width, int height) = 0;
    virtual void closeOutput() = 0;
    void setWindowRect(const Rect& r) { windowRect_ = r; }
    // For present: the picture to show, the back buffer or the surface whose copy was skipped (the
    // skip ends here). Null when the display is not created.
    Surface* takeFrame();

private:
    void flushPending();
    std::unique_ptr<Surface> back_;
    Surface* pending_ = nullptr;  // stretched 1:1 over the whole back buffer, not yet copied
    bool windowed_ = false;
    Rect windowRect_;
};

}  // namespace kalimo
