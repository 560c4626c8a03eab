#include "player/OffscreenDisplay.h"

#include "player/Screenshot.h"

namespace kalimo {

OffscreenDisplay::~OffscreenDisplay() { release(); }

int OffscreenDisplay::openOutput(int width, int height) {
    std::lock_guard lock(mutex_);
    frames_ = 0;
    front_ = Surface::create(width, height, SurfaceMemory::System);
    if (!front_) return kOutOfMemory;
    // The first present writes all of it: its pages are taken now rather than in the first frame.
    front_->warm();
    return kSurfaceOk;
}

void OffscreenDisplay::closeOutput() {
    std::lock_guard lock(mutex_);
    front_.reset();
}

void OffscreenDisplay::updateBounds() { setWindowRect({0, 0, width(), height()}); }

int OffscreenDisplay::present() {
    Surface* back = takeFrame();
    if (!back) return kNullPointer;
    std::lock_guard lock(mutex_);
    if (!front_) return kNullPointer;
    if (const int st = copy(front_.get(), 0, 0, back, back->bounds(), false); st < 0) return st;
    ++frames_;
    return kSurfaceOk;
}

int OffscreenDisplay::framesPresented() const {
    std::lock_guard lock(mutex_);
    return frames_;
}

std::unique_ptr<Surface> OffscreenDisplay::lastFrame() const {
    std::lock_guard lock(mutex_);
    if (!front_ || frames_ == 0) return nullptr;
    auto s = Surface::create(front_->width(), front_->height());
    if (s) copy(s.get(), 0, 0, front_.get(), front_->bounds(), false);
    return s;
}

bool OffscreenDisplay::withLastFrame(const std::function<bool(const Surface&)>& use) const {
    std::lock_guard lock(mutex_);
    if (!front_ || frames_ == 0) return false;
    return use(*front_);
}

int OffscreenDisplay::saveLastFrame(const std::filesystem::path& file, int quality) const {
    auto frame = lastFrame();
    if (!frame) return kNullPointer;
    return writeSurfaceJpeg(*frame, file, quality);
}

}  // namespace kalimo
