#include "player/SlideSequence.h"

#include "player/Cartoons.h"
#include "player/Clip.h"
#include "player/CropFit.h"
#include "player/GradientMasks.h"
#include "player/Transitions.h"

#include <algorithm>

namespace kalimo {
namespace {

constexpr std::uint32_t kHandOver = 150;     // frames of a hand-over transition
constexpr std::uint32_t kLead = 160;         // slides start this many frames before the screen ends
constexpr std::uint32_t kEndPageFrames = 210;

int slideGroup(const ScreenRecord& s) {
    if (s.slideGroup == kSlideGroupEnd) return kSlideGroupEnd;
    if (s.slideGroup == kSlideGroupN) return kSlideGroupN;
    return s.orientation ? kSlideGroupV : kSlideGroupH;
}

const ScreenRecord& slideScreen(PlayerEngine& e) { return e.model().screens[e.state().slideScreen % kMaxScreens]; }

std::uint32_t pageCycle(const PlayerEngine& e) {
    return std::uint32_t(std::max(e.settings().photoFrames, 0)) + kHandOver;
}

Rect16 framePosition(const PlayerEngine& e, const SlideRecord& g) {
    if (g.framePos.w == 0 || g.framePos.h == 0) {
        const auto& s = e.settings();
        return Rect16{std::int16_t(s.sceneOffsetX), std::int16_t(s.sceneOffsetY), 1024, 768};
    }
    return g.framePos;
}

Rect clippedTo(const Rect& r, const Surface* s) {
    return Rect{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, s->width()), std::min(r.bottom, s->height())};
}

// Puts the blank under what was drawn into `area` of scratch 0, so that white photo pixels come
// out near white instead of falling through the white key. Only the area is touched: the rest of
// scratch 0 stays white and keeps the page's background showing.
void backWithBlank(PlayerEngine& e, Surface* s0, const Rect& area) {
    Surface* s1 = e.pool().scratch(1);
    Surface* blank = e.pool().blank();
    if (!s1 || !blank) return;
    const Rect a = clippedTo(clippedTo(clippedTo(area, s0), s1), blank);
    if (a.empty()) return;
    copy(s1, a.left, a.top, blank, a, false);
    copy(s1, a.left, a.top, s0, a, true);
    copy(s0, a.left, a.top, s1, a, false);
}

// The frame picture number of entry (cursor + p) of frame list `list` of a group; 0 when the list
// is empty or the entry names no frame the album has.
int frameFromList(const PlayerEngine& e, int group, int list, int p) {
    if (group < 0 || group > kSlideGroupN || list < 1 || list > kFrameListsPerGroup) return 0;
    const FrameList& fl = e.model().slideFrameLists[std::size_t(group)][std::size_t(list - 1)];
    const int length = std::min<int>(fl.length, kFrameListLength);
    if (length <= 0) return 0;
    const int k = fl.entries[std::size_t((fl.cursor + p) % length)];
    return k >= 1 && k <= kMaxFrames ? k : 0;
}

const FrameEntry& frameEntry(const PlayerEngine& e, int k) { return e.model().frames[std::size_t(k - 1)]; }

Rect toRect(const Rect16& r) { return rectAt(r.x, r.y, r.w, r.h); }

// Lays a frame picture on `dst` and returns the part of `dst` it covered. Frame pictures are
// drawn in the stage's coordinates, like the window positions given for them: the picture's
// corner goes to the stage's corner, so its windows meet the photos at every output size. On a
// wider output the margins it leaves keep what `dst` held.
Rect layFrame(const PlayerEngine& e, Surface* dst, Surface* frame, bool withKey) {
    const int ox = e.settings().sceneOffsetX, oy = e.settings().sceneOffsetY;
    const Rect covered{std::max(ox, 0), std::max(oy, 0), std::min({ox + frame->width(), dst->width(), e.width()}),
                       std::min({oy + frame->height(), dst->height(), e.height()})};
    if (covered.empty()) return Rect{};
    copyClipped(dst, covered.left, covered.top, frame,
                Rect{covered.left - ox, covered.top - oy, covered.right - ox, covered.bottom - oy}, withKey);
    return covered;
}

// Slide page p (0–2) of the current screen's sequence: the background, then the photo plainly, in a
// frame picture, behind a frame's hard window, or (soft-masked frames) queued for the worker.
void buildPage(PlayerEngine& e, int p) {
    EngineState& st = e.state();
    SurfacePool& pool = e.pool();
    const ScreenRecord& s = e.model().screens[st.currentScreen % kMaxScreens];
    const SlideRecord& g = chosenSlide(e.model(), s);
    Surface* page = pool.slidePage(p + 1);
    if (!page) return;
    page->clear(Rgb{0, 0, 0});
    if (Surface* bg = pool.backgroundPicture(g.bg)) copyClipped(page, 0, 0, bg, e.backgroundCut(), false);
    const int group = slideGroup(s);
    if (group == kSlideGroupEnd) return;
    const int pick = st.slideCounter + p;
    if (pick >= kMaxScreenPhotos) return;
    const int photoNumber = s.slidePhotos[std::size_t(pick)];
    Surface* photo = pool.photo(photoNumber);
    Surface* s0 = pool.scratch(0);
    if (!s0) return;
    s0->clear(Rgb{255, 255, 255});
    const Rect whole = rectAt(0, 0, s.orientation == 1 ? 576 : 1024, 768);
    const Rect window = toRect(framePosition(e, g));
    const Rect output = rectAt(0, 0, std::min(page->width(), s0->width()), std::min(page->height(), s0->height()));

    const int k = g.frame != 0 ? frameFromList(e, group, g.frame, p) : 0;
    if (k == 0) {
        // The photo on a white window: its white pixels stay white on the page. A frame list with
        // no usable entry shows the photo the same way.
        if (photo) stretchClipped(s0, window, photo, whole, false);
        const Rect visible = clippedTo(window, page);
        if (!visible.empty()) page->fillRect(visible, 0xFFFF);
        copy(page, 0, 0, s0, output, true);
        return;
    }
    const FrameEntry& entry = frameEntry(e, k);
    const bool vertical = s.slidePhotoScale[std::size_t(pick)] != 0;
    const Rect16 crop = s.slidePhotoSrc[std::size_t(pick)];
    if (entry.mask == 0) {
        if (photo) stretchClipped(s0, window, photo, whole, false);
        backWithBlank(e, s0, window);
        const int q = g.framePhotoNum;
        if (q >= 1 && q <= kMaxFrames)
            if (Surface* frame = pool.framePicture(q)) stretchClipped(s0, window, frame, toRect(entry.size), true);
        copy(page, 0, 0, s0, output, true);
        return;
    }
    if (entry.mask == 3) {
        // A hard window: the photo shows through the frame picture's black window, and the frame
        // covers the page.
        const Rect target = toRect(entry.maskPos);
        const Rect16 fit = cropFit(entry.maskPos.w, entry.maskPos.h, crop, vertical);
        if (photo && fit.w > 0 && fit.h > 0) stretchClipped(s0, target, photo, toRect(fit), false);
        backWithBlank(e, s0, target);
        Surface* frame = pool.framePicture(k);
        if (!frame) {
            copy(page, 0, 0, s0, output, false);
            return;
        }
        const Rect covered = layFrame(e, s0, frame, true);
        if (!covered.empty()) copyClipped(page, covered.left, covered.top, s0, covered, false);
        return;
    }
    const int used = g.framePhotoNum >= 1 && g.framePhotoNum <= kMaxFrames ? g.framePhotoNum : k;
    const FrameEntry& usedEntry = frameEntry(e, used);
    requestSlidePage(e, p, used, usedEntry.maskPos, photoNumber, crop, vertical ? 1 : 0, usedEntry.mask, 100);
}

// The window a worker page blends its photo into: the frame's window, shrunk to the fitted crop
// when the photo cannot fill it (centred for a portrait photo, at the top-left for a landscape one).
Rect pageWindow(const BuildRequest& r, Rect16* fitOut) {
    const int ww = std::max<int>(r.window.w, 0), wh = std::max<int>(r.window.h, 0);
    const Rect16 fit = cropFit(ww, wh, r.crop, r.orientation != 0);
    if (fitOut) *fitOut = fit;
    int x = r.window.x, y = r.window.y, w = ww, h = wh;
    if (fit.w < ww || fit.h < wh) {
        w = std::min<int>(ww, std::max<int>(fit.w, 0));
        h = std::min<int>(wh, std::max<int>(fit.h, 0));
        if (r.orientation != 0) {
            x += (ww - w) / 2;
            y += (wh - h) / 2;
        }
    }
    return rectAt(x, y, w, h);
}

void buildPages(PlayerEngine& e, int first, int last) {
    EngineState& st = e.state();
    // A new batch replaces whatever was queued, finished or not.
    st.build.status = kBuildNew;
    st.build.count = 0;
    st.build.current = 0;
    st.build.progress = 0;
    st.build.batchKind = kBuildNone;
    for (int p = first; p <= last; ++p) buildPage(e, p);
    st.slideCounter = std::uint8_t(st.slideCounter + 1);
}

void advanceFrameList(PlayerEngine& e, const ScreenRecord& s, const SlideRecord& g) {
    const int group = slideGroup(s);
    if (g.frame == 0 || group > kSlideGroupN || g.frame > kFrameListsPerGroup) return;
    FrameList& list = e.model().slideFrameLists[group][g.frame - 1];
    list.cursor = std::uint8_t(list.cursor + 1 >= list.length ? 0 : list.cursor + 1);
}

void moveSlideCartoons(PlayerEngine& e) {
    EngineState& st = e.state();
    st.slideVisible.fill(0);
    const std::uint32_t f = st.slideFrame;
    if (f == 0 || f == kNoFrame) return;
    const SlideRecord& g = chosenSlide(e.model(), slideScreen(e));
    for (int i = 0; i < kMaxCartoons; ++i) {
        const CartoonRecord& c = g.cartoons[i];
        CartoonState& cs = st.slideCartoons[i];
        if (f == 1) resetCartoon(c, cs);
        CartoonPlacement placement;
        if (!advanceCartoon(e, c, cs, f, placement)) continue;
        st.slideVisible[i] = 1;
        st.slideTargets[i] = Rect16{std::int16_t(placement.target.left), std::int16_t(placement.target.top),
                                    std::int16_t(placement.target.width()), std::int16_t(placement.target.height())};
        st.slideSources[i] = Rect16{std::int16_t(placement.source.left), std::int16_t(placement.source.top),
                                    std::int16_t(placement.source.width()), std::int16_t(placement.source.height())};
    }
}

void copyWhole(Surface* dst, Surface* src) {
    if (!dst || !src) return;
    copy(dst, 0, 0, src, rectAt(0, 0, std::min(dst->width(), src->width()), std::min(dst->height(), src->height())),
         false);
}

}  // namespace

const SlideRecord& chosenSlide(const SceneModel& model, const ScreenRecord& screen) {
    return model.slides[std::size_t(slideGroup(screen))][screen.slideIndex % kMaxSlidesPerGroup];
}

std::uint32_t slideSequenceLength(const PlayerEngine& engine, const ScreenRecord& screen) {
    const std::uint32_t n = screen.slideCount;
    if (slideGroup(screen) == kSlideGroupEnd) return n * kEndPageFrames + kLead;
    return n * pageCycle(engine) + kLead;
}

void slideStep(PlayerEngine& e) {
    EngineState& st = e.state();
    if (st.composeMode == 3) {
        moveSlideCartoons(e);
        if (st.slideFrame != kNoFrame) ++st.slideFrame;
        return;
    }
    const ScreenRecord& s = e.model().screens[st.currentScreen % kMaxScreens];
    const SlideRecord& g = chosenSlide(e.model(), s);
    const std::uint32_t frame = st.slideFrame, length = st.slideLength;
    const bool busy = st.build.status != kBuildNew;
    if ((st.firstPagesRequested || busy || st.screenFrame <= kHandOver) && (frame == kNoFrame || length < frame)) return;

    if (frame == kHandOver) {
        st.composeMode = 2;
        st.screenFrame = kNoFrame;
    }
    if (length >= kLead && frame == length - kLead) {
        st.composeMode = 3;
        if (s.slideCount == 1) copyWhole(e.pool().slidePage(2), e.pool().slidePage(1));
        advanceFrameList(e, s, g);
        const int next = e.nextScreen(st.currentScreen);
        st.currentScreen = std::uint8_t(next);
        e.startScreen(next);
        return;
    }
    bool firstRequest = false;
    if (frame == 0) {
        st.slideCounter = 0;
        fillAnimationCache(e, g.cartoons, st.slideCartoons, st.slideCache, true);
    } else if (!st.firstPagesRequested && !busy && st.screenFrame > kHandOver) {
        firstRequest = true;
        st.firstPagesRequested = 1;
        // Photos 0–2, and the counter is 0 again afterwards, as the slide clock's start leaves it
        // when the pages were built ahead: the first boundary comes before the pages move on, so it
        // must rebuild page 3 with the photo page 3 already holds, not the next one.
        st.slideCounter = 0;
        buildPages(e, 0, 2);
        st.slideCounter = 0;
    } else if (length >= 310 && frame < length - 310 && frame % pageCycle(e) == 0) {
        buildPages(e, 2, 2);
        if (g.frame != 0 && g.framePhotoNum == 0) advanceFrameList(e, s, g);
    }
    moveSlideCartoons(e);
    if (!firstRequest && st.slideFrame != kNoFrame) ++st.slideFrame;
}

void drawSlideCartoons(PlayerEngine& e, Surface* surface) {
    if (!surface) return;
    EngineState& st = e.state();
    const SlideRecord& g = chosenSlide(e.model(), slideScreen(e));
    for (int i = 0; i < kMaxCartoons; ++i) {
        if (!st.slideVisible[i]) continue;
        const CartoonRecord& c = g.cartoons[i];
        const int slot = st.slideCartoons[i].cacheSlot;
        if (slot < 0) continue;
        const Rect16& t = st.slideTargets[i];
        const Rect16& so = st.slideSources[i];
        CartoonPlacement p{rectAt(t.x, t.y, t.w, t.h), rectAt(so.x, so.y, so.w, so.h),
                           std::int64_t(st.slideFrame) - c.startFrame};
        drawCartoonPicture(e, c, e.pool().slideAnimationCache(slot), p, surface);
    }
}

void composeFinal(PlayerEngine& e) {
    EngineState& st = e.state();
    SurfacePool& pool = e.pool();
    Surface* k = pool.composition();
    if (!k) return;
    const Rect full = rectAt(0, 0, e.width(), e.height());
    Surface* page1 = pool.slidePage(1);
    Surface* old = pool.oldPage();
    const ScreenRecord& s = slideScreen(e);
    const SlideRecord& g = chosenSlide(e.model(), s);
    const std::uint32_t f = st.slideFrame;
    // The frame is the screen page as drawn: the two trade places instead of a copy, when the page
    // is drawn whole again before it is read.
    auto takeScreenPage = [&](Surface* into) {
        Surface* page = pool.screenPage();
        if (into == k && page && page->bounds() == k->bounds() && e.screenPageDrawnNext()) {
            pool.swapCompositionAndScreenPage();
            return pool.composition();
        }
        copyWhole(into, page);
        return into;
    };
    // A transition puts its patches over the outgoing picture straight in the composition; only
    // without an effect, when the composition keeps the last frame, is the old-page snapshot made.
    auto outgoing = [&](int kind) { return transitionEffect(e, kind) >= 1 ? k : old; };

    switch (st.composeMode) {
    case 1:
        if (slideGroup(s) == kSlideGroupEnd) {
            if (f < 2) return;
            copyWhole(k, page1);
            drawSlideCartoons(e, k);
        } else if (f > 149) {
            copyWhole(k, page1);
            drawSlideCartoons(e, k);
        } else {
            Surface* s2 = pool.scratch(2);
            if (f == 1) advanceTransitionCursor(e, 0);
            Surface* into = takeScreenPage(outgoing(kTransitionScreenSlides));
            copyWhole(s2, page1);
            drawSlideCartoons(e, s2);
            drawTransition(e, kTransitionScreenSlides, f, s2, full, into, full);
        }
        return;
    case 2: {
        const std::uint32_t cycle = pageCycle(e);
        const std::uint32_t v = f % cycle;
        if (v == 0 || v >= kHandOver) {
            if (v == kHandOver && f > cycle) {
                copyWhole(page1, pool.slidePage(2));
                copyWhole(pool.slidePage(2), pool.slidePage(3));
            }
            copyWhole(k, page1);
            drawSlideCartoons(e, k);
        } else {
            if (v == 1 && g.transEffectLen == 0) advanceTransitionCursor(e, 1);
            Surface* into = outgoing(kTransitionSlides);
            copyWhole(into, page1);
            drawTransition(e, kTransitionSlides, v, pool.slidePage(2), full, into, full);
            drawSlideCartoons(e, k);
        }
        return;
    }
    case 3:
        if (st.screenFrame <= 149) {
            if (st.screenFrame == 1) advanceTransitionCursor(e, 0);
            Surface* into = outgoing(kTransitionScreenSlides);
            copyWhole(into, page1);
            drawSlideCartoons(e, into);
            drawTransition(e, kTransitionScreenSlides, st.screenFrame, pool.screenPage(), full, into, full);
            return;
        }
        [[fallthrough]];
    default:
        takeScreenPage(k);
        return;
    }
}

void requestSlidePage(PlayerEngine& e, int page, int frameIndex, const Rect16& window, int photo, const Rect16& crop,
                      int orientation, int maskKind, int alpha) {
    RequestBlock& b = e.state().build;
    if (b.stagingLocked) {
        for (int i = 0; i < SurfacePool::kStagingCount; ++i)
            if (Surface* s = e.pool().staging(i)) s->unlock();
        b.stagingLocked = false;
    }
    if (b.count >= RequestBlock::kCapacity) return;
    BuildRequest& r = b.requests[b.count++];
    r = BuildRequest{};
    r.target = std::uint8_t(std::clamp(page, 0, 2));
    r.frame = std::uint8_t(std::clamp(frameIndex, 0, 255));
    r.window = window;
    r.photo = std::uint8_t(std::clamp(photo, 0, 255));
    r.crop = crop;
    r.orientation = std::uint8_t(orientation != 0);
    r.maskKind = std::uint8_t(std::clamp(maskKind, 0, 255));
    r.alpha = std::uint8_t(std::clamp(alpha, 0, 100));
    b.batchKind = kBuildSlidePages;
}

bool beginSlidePageRequest(PlayerEngine& e, const BuildRequest& r, int& width, int& height) {
    width = height = 0;
    SurfacePool& pool = e.pool();
    Surface* target = pool.pageStaging(r.target);
    Surface* s0 = pool.staging(0);
    Surface* s1 = pool.staging(1);
    Surface* s2 = pool.staging(2);
    if (!target || !s0 || !s1 || !s2) return false;
    // The finished page is the frame picture over the page with the blended window on top.
    // Where the frame picture is missing or does not reach, the page as built so far (its
    // background) stands in for it.
    copyWhole(target, pool.slidePage(r.target + 1));
    Surface* frame = r.frame >= 1 && r.frame <= kMaxFrames ? pool.framePicture(r.frame) : nullptr;
    if (frame) layFrame(e, target, frame, false);

    Rect16 fit;
    const Rect window = pageWindow(r, &fit);
    const int w = std::min({window.width(), s0->width(), s1->width(), s2->width()});
    const int h = std::min({window.height(), s0->height(), s1->height(), s2->height()});
    if (w <= 0 || h <= 0) return false;
    const Rect area = rectAt(0, 0, w, h);
    // What lies behind the window: the page as the frame picture left it.
    s0->fillRect(area, 0xFFFF);
    copyClipped(s0, 0, 0, target, rectAt(window.left, window.top, w, h), false);
    s1->fillRect(area, 0xFFFF);
    if (Surface* photo = pool.photo(r.photo); photo && fit.w > 0 && fit.h > 0)
        stretchClipped(s1, area, photo, toRect(fit), false);
    if (Surface* m = pool.mask(maskForKind(r.maskKind)))
        stretch(s2, area, m, m->bounds(), false);
    else
        s2->fillRect(area, 0);   // no mask built: the photo shows plainly
    width = w;
    height = h;
    return true;
}

void finishSlidePageRequest(PlayerEngine& e, const BuildRequest& r) {
    Surface* target = e.pool().pageStaging(r.target);
    Surface* s0 = e.pool().staging(0);
    if (!target || !s0) return;
    const Rect window = pageWindow(r, nullptr);
    const RequestBlock& b = e.state().build;
    copyClipped(target, window.left, window.top, s0, rectAt(0, 0, b.buildWidth, b.buildHeight), false);
}

void completeSlidePages(PlayerEngine& e) {
    const RequestBlock& b = e.state().build;
    for (int i = 0; i < std::min<int>(b.count, RequestBlock::kCapacity); ++i) {
        const BuildRequest& r = b.requests[std::size_t(i)];
        copyWhole(e.pool().slidePage(r.target + 1), e.pool().pageStaging(r.target));
    }
}

}  // namespace kalimo
