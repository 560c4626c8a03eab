#include "player/Display.h"

#include <QImage>

namespace kalimo {

Display::~Display() = default;

int Display::createWindowed(int width, int height) {
    release();
    auto back = Surface::create(width, height, SurfaceMemory::Display);
    if (!back) return width <= 0 || height <= 0 ? kInvalidArgument : kOutOfMemory;
    back_ = std::move(back);
    if (const int st = openOutput(width, height); st < 0) {
        back_.reset();
        return st;
    }
    windowed_ = true;
    updateBounds();
    return kSurfaceOk;
}

int Display::clear(Rgb colour) {
    if (!back_) return kNullPointer;
    pending_ = nullptr;
    return back_->clear(colour);
}

int Display::stretchToBack(const Rect& dstRect, Surface* surface, const Rect& srcRect) {
    if (!back_) return kNullPointer;
    const Rect whole = back_->bounds();
    // The frame's last full-size pass would be a plain copy that present reads once more: present
    // reads the source instead, and the copy is saved.
    if (surface && surface != back_.get() && !surface->hasColorKey() && dstRect == whole && srcRect == whole &&
        surface->bounds() == whole) {
        pending_ = surface;
        return kSurfaceOk;
    }
    flushPending();
    return stretch(back_.get(), dstRect, surface, srcRect, true);
}

void Display::flushPending() {
    if (!pending_ || !back_) return;
    Surface* source = pending_;
    pending_ = nullptr;
    copy(back_.get(), 0, 0, source, back_->bounds(), false);
}

Surface* Display::takeFrame() {
    Surface* frame = pending_ ? pending_ : back_.get();
    pending_ = nullptr;
    return frame;
}

void Display::release() {
    pending_ = nullptr;
    if (back_) {
        closeOutput();
        back_->unlock();
        back_->endDraw();
        back_.reset();
    }
    windowed_ = false;
}

int Display::createSurface(int width, int height, std::unique_ptr<Surface>& out) {
    out = Surface::create(width, height, SurfaceMemory::Display);
    if (!out) out = Surface::create(width, height, SurfaceMemory::System);
    if (out) return kSurfaceOk;
    return width <= 0 || height <= 0 ? kInvalidArgument : kOutOfMemory;
}

int Display::createSystemSurface(int width, int height, std::unique_ptr<Surface>& out) {
    out = Surface::create(width, height, SurfaceMemory::System);
    if (out) return kSurfaceOk;
    return width <= 0 || height <= 0 ? kInvalidArgument : kOutOfMemory;
}

int Display::createFromBitmap(const QImage& bitmap, std::unique_ptr<Surface>& out) {
    out.reset();
    if (bitmap.isNull()) return kInvalidArgument;
    auto s = Surface::create(bitmap.width(), bitmap.height(), SurfaceMemory::Display);
    if (!s) return kOutOfMemory;
    if (const int st = s->drawBitmap(bitmap); st < 0) return st;
    out = std::move(s);
    return kSurfaceOk;
}

}  // namespace kalimo
