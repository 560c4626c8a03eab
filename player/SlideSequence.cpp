#include "player/SlideSequence.h"

#include "player/Cartoons.h"
#include "player/Clip.h"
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

// Slide page p (0–2) of the current screen's sequence.
// FIXME: frame pictures and soft-masked pages are not built yet; every page shows its photo plainly
// in the slide's frame position.
void buildPage(PlayerEngine& e, int p) {
    EngineState& st = e.state();
    SurfacePool& pool = e.pool();
    const ScreenRecord& s = e.model().screens[st.currentScreen % kMaxScreens];
    const SlideRecord& g = chosenSlide(e.model(), s);
    Surface* page = pool.slidePage(p + 1);
    if (!page) return;
    page->clear(Rgb{0, 0, 0});
    if (Surface* bg = pool.backgroundPicture(g.bg)) copyClipped(page, 0, 0, bg, e.backgroundCut(), false);
    if (slideGroup(s) == kSlideGroupEnd) return;
    const int pick = st.slideCounter + p;
    if (pick >= kMaxScreenPhotos) return;
    Surface* photo = pool.photo(s.slidePhotos[pick]);
    Surface* s0 = pool.scratch(0);
    if (!photo || !s0) return;
    s0->clear(Rgb{255, 255, 255});
    const bool vertical = s.orientation == 1;
    const Rect whole = rectAt(0, 0, vertical ? 576 : 1024, 768);
    const Rect16 fp = framePosition(e, g);
    const Rect window = rectAt(fp.x, fp.y, fp.w, fp.h);
    stretchClipped(s0, window, photo, whole, false);
    const Rect visible{std::max(window.left, 0), std::max(window.top, 0), std::min(window.right, page->width()),
                       std::min(window.bottom, page->height())};
    if (!visible.empty()) page->fillRect(visible, 0xFFFF);
    copy(page, 0, 0, s0, rectAt(0, 0, std::min(page->width(), s0->width()), std::min(page->height(), s0->height())),
         true);
}

void buildPages(PlayerEngine& e, int first, int last) {
    EngineState& st = e.state();
    st.build.status = kBuildNew;
    st.build.count = 0;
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
        st.slideCounter = 0;
        buildPages(e, 0, 2);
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
            copyWhole(old, pool.screenPage());
            copyWhole(s2, page1);
            if (f == 1) advanceTransitionCursor(e, 0);
            drawSlideCartoons(e, s2);
            drawTransition(e, kTransitionScreenSlides, f, s2, full, old, full);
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
            copyWhole(old, page1);
            if (v == 1 && g.transEffectLen == 0) advanceTransitionCursor(e, 1);
            drawTransition(e, kTransitionSlides, v, pool.slidePage(2), full, old, full);
            drawSlideCartoons(e, k);
        }
        return;
    }
    case 3:
        if (st.screenFrame <= 149) {
            copyWhole(old, page1);
            if (st.screenFrame == 1) advanceTransitionCursor(e, 0);
            drawSlideCartoons(e, old);
            drawTransition(e, kTransitionScreenSlides, st.screenFrame, pool.screenPage(), full, old, full);
            return;
        }
        [[fallthrough]];
    default:
        copyWhole(k, pool.screenPage());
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

// FIXME: page blends are not built yet (requestSlidePage is not called by the page builder).
bool beginSlidePageRequest(PlayerEngine&, const BuildRequest&, int& width, int& height) {
    width = height = 0;
    return false;
}

void finishSlidePageRequest(PlayerEngine&, const BuildRequest&) {}

void completeSlidePages(PlayerEngine&) {}

}  // namespace kalimo
