#include "player/SurfacePool.h"

#include "player/Surface.h"

#include <algorithm>
#include <utility>

namespace kalimo {
namespace {

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

std::unique_ptr<Surface> displaySurface(int w, int h) {
    if (auto s = Surface::create(w, h, SurfaceMemory::Display)) return s;
    return Surface::create(w, h, SurfaceMemory::System);
}

std::unique_ptr<Surface> systemSurface(int w, int h) { return Surface::create(w, h, SurfaceMemory::System); }

void destroy(std::unique_ptr<Surface>& s) {
    if (!s) return;
    // A surface still locked by this thread (an interrupted build) is let go before it is freed.
    if (s->busy()) s->unlock();
    s.reset();
}

template <std::size_t N>
Surface* at(const std::array<std::unique_ptr<Surface>, N>& a, int i) {
    return i >= 0 && i < int(N) ? a[std::size_t(i)].get() : nullptr;
}

Surface* at(const std::vector<std::unique_ptr<Surface>>& a, int i) {
    return i >= 0 && i < int(a.size()) ? a[std::size_t(i)].get() : nullptr;
}

}  // namespace

SurfacePool::SurfacePool() = default;
SurfacePool::~SurfacePool() { release(); }

int SurfacePool::create(int width, int height, const PoolCounts& counts) {
    release();
    if (width <= 0 || height <= 0) return kInvalidArgument;
    width_ = width;
    height_ = height;
    // Made in the table's order; the first failure stops the rest.
    auto make = [](std::unique_ptr<Surface>& slot, std::unique_ptr<Surface> s, const Rgb* key) -> bool {
        if (!s) return false;
        if (key) s->setColorKey(*key);
        slot = std::move(s);
        return true;
    };
    auto fail = [] { return int(kOutOfMemory); };

    if (!make(startPicture_, displaySurface(kStartPictureWidth, kStartPictureHeight), &kBlack)) return fail();
    startPicture_->clear(kBlack);
    if (!make(composition_, displaySurface(width, height), nullptr)) return fail();
    if (!make(screenshotScratch_, systemSurface(width, height), nullptr)) return fail();
    if (!make(caption_, displaySurface(width, height), &kBlack)) return fail();
    if (!make(frameCanvas_, systemSurface(kFrameCanvasSize, kFrameCanvasSize), &kBlack)) return fail();
    for (auto& s : scratch_)
        if (!make(s, displaySurface(width, height), &kWhite)) return fail();
    if (!make(screenPage_, displaySurface(width, height), nullptr)) return fail();
    for (auto& s : slidePages_)
        if (!make(s, displaySurface(width, height), nullptr)) return fail();
    if (!make(oldPage_, displaySurface(width, height), nullptr)) return fail();
    if (!make(blank_, systemSurface(width, height), nullptr)) return fail();
    blank_->clear(Rgb{250, 250, 250});
    for (auto& s : animationCache_)
        if (!make(s, systemSurface(kCacheWidth, kCacheHeight), &kWhite)) return fail();
    for (auto& s : slideAnimationCache_)
        if (!make(s, systemSurface(kCacheWidth, kCacheHeight), &kWhite)) return fail();
    for (auto& s : frontCards_)
        if (!make(s, displaySurface(kCardSize, kCardSize), &kWhite)) return fail();
    for (auto& s : reverseCards_)
        if (!make(s, displaySurface(kCardSize, kCardSize), &kWhite)) return fail();
    for (auto& s : staging_)
        if (!make(s, displaySurface(width, height), nullptr)) return fail();
    for (auto& s : pageStaging_)
        if (!make(s, systemSurface(width, height), nullptr)) return fail();

    auto pictures = [&](std::vector<std::unique_ptr<Surface>>& list, int count, int w, int h, const Rgb* key) {
        count = std::clamp(count, 0, kMaxPicturesPerKind);
        list.resize(std::size_t(count));
        for (auto& s : list)
            if (!make(s, systemSurface(w, h), key)) return false;
        return true;
    };
    if (!pictures(backgrounds_, counts.backgrounds, kBackgroundWidth, kBackgroundHeight, nullptr)) return fail();
    if (!pictures(animations_, counts.animations, kAnimationWidth, kAnimationHeight, nullptr)) return fail();
    animationExtents_.assign(animations_.size(), Rect{0, 0, kAnimationWidth, kAnimationHeight});
    cacheExtents_.assign(kCacheSlots, Rect{});
    slideCacheExtents_.assign(kCacheSlots, Rect{});
    if (!pictures(frames_, counts.frames, kFrameWidth, kFrameHeight, &kBlack)) return fail();
    if (!pictures(photos_, std::min(counts.photos, 50), kPhotoWidth, kPhotoHeight, nullptr)) return fail();
    return kSurfaceOk;
}

int SurfacePool::createMasks() {
    for (auto& m : masks_) {
        if (m) continue;
        m = systemSurface(kMaskSize, kMaskSize);
        if (!m) return kOutOfMemory;
    }
    return kSurfaceOk;
}

void SurfacePool::releaseMasks() {
    for (auto& m : masks_) destroy(m);
}

void SurfacePool::release() {
    destroy(startPicture_);
    destroy(composition_);
    destroy(screenshotScratch_);
    destroy(caption_);
    destroy(frameCanvas_);
    for (auto& s : scratch_) destroy(s);
    destroy(screenPage_);
    for (auto& s : slidePages_) destroy(s);
    destroy(oldPage_);
    destroy(blank_);
    for (auto& s : animationCache_) destroy(s);
    for (auto& s : slideAnimationCache_) destroy(s);
    for (auto& s : frontCards_) destroy(s);
    for (auto& s : reverseCards_) destroy(s);
    for (auto& s : staging_) destroy(s);
    for (auto& s : pageStaging_) destroy(s);
    for (auto* list : {&backgrounds_, &animations_, &frames_, &photos_}) {
        for (auto& s : *list) destroy(s);
        list->clear();
    }
    animationExtents_.clear();
    cacheExtents_.clear();
    slideCacheExtents_.clear();
    releaseMasks();
    width_ = height_ = 0;
}

void SurfacePool::swapCompositionAndScreenPage() { std::swap(composition_, screenPage_); }

Surface* SurfacePool::scratch(int i) const { return at(scratch_, i); }
Surface* SurfacePool::slidePage(int page) const { return at(slidePages_, page - 1); }
Surface* SurfacePool::animationCache(int slot) const { return at(animationCache_, slot); }
Surface* SurfacePool::slideAnimationCache(int slot) const { return at(slideAnimationCache_, slot); }
Surface* SurfacePool::frontCard(int slot) const { return at(frontCards_, slot); }
Surface* SurfacePool::reverseCard(int slot) const { return at(reverseCards_, slot); }
Surface* SurfacePool::staging(int i) const { return at(staging_, i); }
Surface* SurfacePool::pageStaging(int i) const { return at(pageStaging_, i); }
Surface* SurfacePool::mask(int i) const { return at(masks_, i); }
Surface* SurfacePool::backgroundPicture(int number) const { return at(backgrounds_, number - 1); }
Surface* SurfacePool::animationPicture(int number) const { return at(animations_, number - 1); }
Surface* SurfacePool::framePicture(int number) const { return at(frames_, number - 1); }
Surface* SurfacePool::photo(int index) const { return at(photos_, index); }

Rect SurfacePool::animationExtent(int number) const {
    const std::size_t i = std::size_t(number - 1);
    return number >= 1 && i < animationExtents_.size() ? animationExtents_[i] : Rect{};
}

void SurfacePool::setAnimationExtent(int number, const Rect& extent) {
    const std::size_t i = std::size_t(number - 1);
    if (number >= 1 && i < animationExtents_.size()) animationExtents_[i] = extent;
}

int SurfacePool::animationRowsUsed() const {
    int rows = 0;
    for (const Rect& r : animationExtents_)
        if (!r.empty()) rows = std::max(rows, std::min(r.bottom, kAnimationHeight));
    return rows;
}

Rect SurfacePool::cacheExtent(bool slide, int slot) const {
    const auto& extents = slide ? slideCacheExtents_ : cacheExtents_;
    return slot >= 0 && std::size_t(slot) < extents.size() ? extents[std::size_t(slot)] : Rect{};
}

void SurfacePool::setCacheExtent(bool slide, int slot, const Rect& extent) {
    auto& extents = slide ? slideCacheExtents_ : cacheExtents_;
    if (slot >= 0 && std::size_t(slot) < extents.size()) extents[std::size_t(slot)] = extent;
}

std::vector<const Surface*> SurfacePool::allSurfaces() const {
    std::vector<const Surface*> out;
    auto add = [&](const std::unique_ptr<Surface>& s) {
        if (s) out.push_back(s.get());
    };
    for (auto* s : {&startPicture_, &composition_, &screenshotScratch_, &caption_, &frameCanvas_, &screenPage_,
                    &oldPage_, &blank_})
        add(*s);
    for (auto& s : scratch_) add(s);
    for (auto& s : slidePages_) add(s);
    for (auto& s : animationCache_) add(s);
    for (auto& s : slideAnimationCache_) add(s);
    for (auto& s : frontCards_) add(s);
    for (auto& s : reverseCards_) add(s);
    for (auto& s : staging_) add(s);
    for (auto& s : pageStaging_) add(s);
    for (auto* list : {&backgrounds_, &animations_, &frames_, &photos_})
        for (auto& s : *list) add(s);
    for (auto& s : masks_) add(s);
    return out;
}

}  // namespace kalimo
