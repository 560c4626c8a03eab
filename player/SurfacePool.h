#pragma once
// The fixed set of surfaces one show draws with. Everything is created once before playing (the
// gradient masks by the render thread while it loads pictures) and released when the show ends;
// drawing a frame never creates a surface.
//
// Accessors return nullptr for a role that was not created or a number outside the pool, so a
// picture number read from a damaged album can never reach past the table.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace kalimo {

class Surface;
struct Rect;

// Album picture counts the pool is sized for (from the SceneModel).
struct PoolCounts {
    int backgrounds = 0;
    int animations = 0;
    int frames = 0;
    int photos = 0;
};

class SurfacePool {
public:
    static constexpr int kScratchCount = 4;
    static constexpr int kSlidePages = 3;
    static constexpr int kCacheSlots = 3;     // animation pictures one screen (or slide) may use
    static constexpr int kCardSlots = 6;      // small photos one screen may show
    static constexpr int kStagingCount = 3;
    static constexpr int kMaskCount = 3;
    // A damaged script may claim up to 255 pictures of a kind; no real template has more than
    // this, and the pool must not reserve gigabytes for a number nobody fills.
    static constexpr int kMaxPicturesPerKind = 64;

    static constexpr int kStartPictureWidth = 402, kStartPictureHeight = 802;
    static constexpr int kFrameCanvasSize = 1024;
    static constexpr int kCacheWidth = 1600, kCacheHeight = 1200;
    static constexpr int kCardSize = 768;
    static constexpr int kBackgroundWidth = 1366, kBackgroundHeight = 800;
    static constexpr int kAnimationWidth = 1440, kAnimationHeight = 1024;
    static constexpr int kFrameWidth = 1366, kFrameHeight = 800;
    static constexpr int kPhotoWidth = 1024, kPhotoHeight = 768;
    static constexpr int kMaskSize = 800;

    SurfacePool();
    ~SurfacePool();
    SurfacePool(const SurfacePool&) = delete;
    SurfacePool& operator=(const SurfacePool&) = delete;

    // Creates the table's surfaces in order (all but the gradient masks) for a W×H output.
    // Returns 0, or the failing status of the first surface that could not be created (the rest
    // are then not created). Releases an earlier set first.
    int create(int width, int height, const PoolCounts& counts);
    // Unlocks and destroys every surface, the album's pictures and the masks included.
    void release();
    bool created() const { return composition_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Creates the three gradient masks if missing (the render thread calls this before it builds
    // them); returns 0 or the failing status.
    int createMasks();
    void releaseMasks();

    // Roles.
    // The particle sheet of the screen effects (402×802, black key, created black): the host draws
    // the program's sheet bitmap into it (drawBitmap) before the show starts.
    Surface* startPicture() const { return startPicture_.get(); }
    Surface* composition() const { return composition_.get(); }
    Surface* screenshotScratch() const { return screenshotScratch_.get(); }
    Surface* caption() const { return caption_.get(); }              // black key
    Surface* frameCanvas() const { return frameCanvas_.get(); }      // 1024×1024, black key
    Surface* scratch(int i) const;                                   // 0–3, white key
    Surface* screenPage() const { return screenPage_.get(); }
    Surface* slidePage(int page) const;                              // 1–3
    Surface* oldPage() const { return oldPage_.get(); }              // old-page snapshot
    Surface* blank() const { return blank_.get(); }                  // RGB 250,250,250
    Surface* animationCache(int slot) const;                         // 0–2, white key
    Surface* slideAnimationCache(int slot) const;                    // 0–2, white key
    Surface* frontCard(int slot) const;                              // 0–5, white key
    Surface* reverseCard(int slot) const;                            // 0–5, white key
    Surface* staging(int i) const;                                   // 0–2, display memory
    Surface* pageStaging(int i) const;                               // 0–2, system memory
    Surface* mask(int i) const;                                      // 0 oval, 1 rounded, 2 hard

    // Album pictures by their number in the scene script (1-based; 0 = none → nullptr).
    Surface* backgroundPicture(int number) const;                    // 1366×800
    Surface* animationPicture(int number) const;                     // 1440×1024
    Surface* framePicture(int number) const;                         // 1366×800, black key
    // Photos by their 0-based index in the crop table.
    Surface* photo(int index) const;                                 // 1024×768

    // The part of animation picture `number` that may hold anything but zero: the whole surface
    // unless picture loading, which writes into fresh surfaces, narrowed it to what it decoded.
    Rect animationExtent(int number) const;
    void setAnimationExtent(int number, const Rect& extent);
    // The lowest row below which no animation picture holds anything but zero: how much of an
    // animation cache a copied picture can ever fill.
    int animationRowsUsed() const;
    // The part of an animation cache that may hold anything but zero (empty while fresh), so that
    // a new picture clears only what an earlier one wrote, and the rest never takes a page.
    Rect cacheExtent(bool slide, int slot) const;
    void setCacheExtent(bool slide, int slot, const Rect& extent);

    int backgroundCount() const { return int(backgrounds_.size()); }
    int animationCount() const { return int(animations_.size()); }
    int frameCount() const { return int(frames_.size()); }
    int photoCount() const { return int(photos_.size()); }

    // The composition takes the screen page's pixels and the screen page the composition's: a frame
    // that is the screen page as drawn is composed without copying it, when the page is drawn
    // whole again before anyone reads it.
    void swapCompositionAndScreenPage();

    // Every surface the pool holds, for checks that nothing is replaced while playing.
    std::vector<const Surface*> allSurfaces() const;

private:
    using Owned = std::unique_ptr<Surface>;
    int width_ = 0, height_ = 0;
    Owned startPicture_, composition_, screenshotScratch_, caption_, frameCanvas_;
    std::array<Owned, kScratchCount> scratch_;
    Owned screenPage_;
    std::array<Owned, kSlidePages> slidePages_;
    Owned oldPage_, blank_;
    std::array<Owned, kCacheSlots> animationCache_, slideAnimationCache_;
    std::array<Owned, kCardSlots> frontCards_, reverseCards_;
    std::array<Owned, kStagingCount> staging_, pageStaging_;
    std::vector<Owned> backgrounds_, animations_, frames_, photos_;
    std::vector<Rect> animationExtents_;
    std::vector<Rect> cacheExtents_, slideCacheExtents_;  // kCacheSlots each while created
    std::array<Owned, kMaskCount> masks_;
};

}  // namespace kalimo
