#include "player/PlayerEngine.h"

#include "player/Captions.h"
#include "player/Cartoons.h"
#include "player/Clip.h"
#include "player/Display.h"
#include "player/GradientMasks.h"
#include "player/PhotoCards.h"
#include "player/ScreenEffects.h"
#include "player/SlideSequence.h"
#include "player/SoftMask.h"
#include "player/Surface.h"
#include "player/Transitions.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace kalimo {
namespace {

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr std::uint32_t kScreenHandOver = 150;
constexpr std::uint32_t kSlideLead = 160;

// The frame at which a screen of `frames` frames starts its slides: 160 frames before its end.
// A screen too short for that would never reach its slides (or would have them cut off again at
// frame 150), so such a screen starts them at frame 150, or at its last frame when even shorter.
std::uint32_t slideStartFrame(std::int32_t frames) {
    const std::uint32_t f = std::uint32_t(std::max(frames, 0));
    if (f >= kScreenHandOver + kSlideLead) return f - kSlideLead;
    return std::min(f, kScreenHandOver);
}

// Puts `source` of `picture` over `target` of `dst` with the picture's key: unscaled when the
// sizes agree, stretched otherwise.
void putPicture(Surface* dst, const Rect& target, Surface* picture, const Rect& source) {
    if (target.width() == source.width() && target.height() == source.height())
        copyClipped(dst, target.left, target.top, picture, source, true);
    else
        stretchClipped(dst, target, picture, source, true);
}

}  // namespace

PlayerEngine::PlayerEngine(SceneModel& model, PlayerSettings& settings, EngineOptions options)
    : model_(model), settings_(settings), options_(std::move(options)), random_(options_.seed) {}

PlayerEngine::~PlayerEngine() { releaseSurfaces(); }

std::int64_t PlayerEngine::nowMs() const {
    if (options_.clockMs) return options_.clockMs();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Rect PlayerEngine::backgroundCut() const {
    const int x = settings_.screenSize == 1 ? 0 : 43;
    const int y = settings_.screenSize == 1 ? 16 : 0;
    return rectAt(x, y, width(), height());
}

bool PlayerEngine::screenPageDrawnNext() const {
    // As drawScreenLayer decides; nothing moves the screen on between two frames.
    const ScreenRecord& s = model_.screens[state_.currentScreen % kMaxScreens];
    const std::uint32_t t = state_.screenFrame;
    return pool_.screenPage() && t != kNoFrame && std::int64_t(t) <= std::int64_t(std::max(s.frameCount, 0));
}

int PlayerEngine::nextScreen(int k) const {
    const int next = k + 1;
    if (next < model_.screenCount && next < kMaxScreens) return next;
    // The closing screen follows the last one; after it the show starts again.
    if (model_.endScreenFlag == 1 && next <= kClosingScreen) return kClosingScreen;
    return 0;
}

int PlayerEngine::initDisplay(const DisplayFactory& makeDisplay) {
    releaseSurfaces();
    if (makeDisplay) display_ = makeDisplay(width(), height());
    if (!display_) return 1;
    const PoolCounts counts{model_.bgCount, model_.animationCount, model_.frameCount, model_.photoCount};
    const int status = pool_.create(width(), height(), counts);
    toWarm_ = slideSurfacesToWarm();
    return status;
}

void PlayerEngine::releaseSurfaces() {
    state_.build.stagingLocked = false;
    ahead_ = ScreenStartAhead{};
    toWarm_.clear();
    warmSurface_ = warmOffset_ = 0;
    pool_.release();
    if (display_) display_->release();
    display_.reset();
}

int PlayerEngine::buildGradientMasks() {
    if (const int st = pool_.createMasks(); st < 0) return st;
    for (int i = 0; i < SurfacePool::kMaskCount; ++i)
        if (const int st = buildGradientMask(*pool_.mask(i), i); st < 0) return st;
    return kSurfaceOk;
}

namespace {

// How many animation cache slots the cartoons of one screen or slide fill at most.
int cacheSlotsUsed(const std::array<CartoonRecord, kMaxCartoons>& cartoons, int most) {
    std::array<std::uint8_t, kMaxCartoons> seen{};
    int count = 0;
    for (const CartoonRecord& c : cartoons) {
        if (c.image == 0 || std::find(seen.begin(), seen.begin() + count, c.image) != seen.begin() + count) continue;
        seen[std::size_t(count++)] = c.image;
    }
    return std::max(most, std::min(count, SurfacePool::kCacheSlots));
}

}  // namespace

// Only the surfaces this album's script draws into: those it never uses keep costing nothing.
std::vector<Surface*> PlayerEngine::surfacesToWarm() const {
    std::vector<Surface*> out;
    auto add = [&out](Surface* s) {
        if (s) out.push_back(s);
    };
    add(pool_.composition());
    add(pool_.caption());
    add(pool_.screenPage());
    // The last scratch surface holds only the framed photo of a slide screen.
    const bool slideScreens = std::any_of(model_.screens.begin(), model_.screens.end(),
                                          [](const ScreenRecord& s) { return s.slideScreen == 1; });
    for (int i = 0; i < SurfacePool::kScratchCount; ++i)
        if (i != 3 || slideScreens) add(pool_.scratch(i));
    for (int i = 0; i < SurfacePool::kStagingCount; ++i) add(pool_.staging(i));  // card masks
    if (display_) add(display_->backBuffer());
    int cacheSlots = 0;
    std::array<bool, kMaxSmallPhotos> front{}, reverse{};
    bool frameShapes = false;
    for (const ScreenRecord& s : model_.screens) {
        cacheSlots = cacheSlotsUsed(s.cartoons, cacheSlots);
        for (int j = 0; j < std::min<int>(s.smallCount, kMaxSmallPhotos); ++j) {
            front[std::size_t(j)] = true;
            reverse[std::size_t(j)] = reverse[std::size_t(j)] || s.smallPhotos[std::size_t(j)].reverse == 1;
            frameShapes = frameShapes || s.smallPhotos[std::size_t(j)].frame != 0;
        }
    }
    for (int i = 0; i < cacheSlots; ++i) add(pool_.animationCache(i));
    for (int j = 0; j < kMaxSmallPhotos && j < SurfacePool::kCardSlots; ++j) {
        if (front[std::size_t(j)]) add(pool_.frontCard(j));
        if (reverse[std::size_t(j)]) add(pool_.reverseCard(j));
    }
    if (frameShapes) add(pool_.frameCanvas());
    return out;
}

std::vector<Surface*> PlayerEngine::slideSurfacesToWarm() const {
    std::vector<Surface*> out;
    auto add = [&out](Surface* s) {
        if (s) out.push_back(s);
    };
    for (int i = 0; i < SurfacePool::kStagingCount; ++i) add(pool_.pageStaging(i));
    for (int page = 1; page <= SurfacePool::kSlidePages; ++page) add(pool_.slidePage(page));
    add(pool_.oldPage());
    int cacheSlots = 0;
    for (const auto& group : model_.slides)
        for (const SlideRecord& slide : group) cacheSlots = cacheSlotsUsed(slide.cartoons, cacheSlots);
    for (int i = 0; i < cacheSlots; ++i) add(pool_.slideAnimationCache(i));
    return out;
}

bool PlayerEngine::isAnimationCache(const Surface& surface) const {
    for (int i = 0; i < SurfacePool::kCacheSlots; ++i)
        if (&surface == pool_.animationCache(i) || &surface == pool_.slideAnimationCache(i)) return true;
    return false;
}

int PlayerEngine::cardRowsUsed(int slot, bool reverse) const {
    int rows = 0;
    for (const ScreenRecord& s : model_.screens) {
        if (slot >= std::min<int>(s.smallCount, kMaxSmallPhotos)) continue;
        const SmallPhotoRecord& r = s.smallPhotos[std::size_t(slot)];
        const int w = std::max<int>(r.size.w, 0), h = std::max<int>(r.size.h, 0);
        const Quad& angles = reverse ? r.reverseRotateAngle : r.rotateAngle;
        const bool turned = std::any_of(angles.begin(), angles.end(), [](auto a) { return a != 0; });
        // A turned card is at most its width plus its height tall.
        rows = std::max(rows, turned ? w + h + 2 : h);
    }
    return rows;
}

std::size_t PlayerEngine::bytesToWarm(const Surface& surface) const {
    const std::size_t pitch = std::size_t(surface.pitch());
    const std::size_t total = pitch * std::size_t(surface.height());
    if (isAnimationCache(surface)) return std::min(total, pitch * std::size_t(pool_.animationRowsUsed()));
    for (int j = 0; j < SurfacePool::kCardSlots; ++j) {
        if (&surface == pool_.frontCard(j)) return std::min(total, pitch * std::size_t(cardRowsUsed(j, false)));
        if (&surface == pool_.reverseCard(j)) return std::min(total, pitch * std::size_t(cardRowsUsed(j, true)));
    }
    return total;
}

bool PlayerEngine::warmStep(std::size_t maxBytes) {
    if (!pool_.created()) return false;  // released after a failed load
    while (warmSurface_ < toWarm_.size() && maxBytes > 0) {
        Surface* s = toWarm_[warmSurface_];
        const std::size_t total = bytesToWarm(*s);
        if (warmOffset_ >= total) {
            ++warmSurface_;
            warmOffset_ = 0;
            continue;
        }
        const std::size_t next = s->warm(warmOffset_, std::min(maxBytes, total - warmOffset_));
        maxBytes -= std::min(maxBytes, next - std::min(next, warmOffset_));
        warmOffset_ = next;
        if (next >= total) {
            ++warmSurface_;
            warmOffset_ = 0;
        }
    }
    return warmPending();
}

void PlayerEngine::prepareScenes() {
    state_.composeMode = 0;
    setupParticles(*this);
    buildTransitionLists(*this);
    state_.finalSource = state_.finalTarget = Rect16{0, 0, std::int16_t(width()), std::int16_t(height())};
}

void PlayerEngine::startScreen(int k) {
    k = std::clamp(k, 0, kMaxScreens - 1);
    state_.currentScreen = std::uint8_t(k);
    state_.screenFrame = 0;
    ScreenRecord& s = model_.screens[std::size_t(k)];
    for (int j = 0; j < kMaxSmallPhotos; ++j) resetCardState(s.smallPhotos[j], state_.front[j], state_.reverse[j]);
    s.transCursor = s.transEffectLen;
    state_.firstPagesRequested = 0;
}

int PlayerEngine::drawFrame() {
    if (settings_.stage.load() < kStageLoaded) return 0;
    if (settings_.pauseFlag.load() && !settings_.screenshotRequest.load()) return 0;
    frameStartMs_ = nowMs();
    if (state_.globalFrame == 0) {
        // A caption made ahead for the first screen was drawn on a cleared surface already.
        const ScreenRecord& first = model_.screens[state_.currentScreen % kMaxScreens];
        const bool captionAhead = ahead_.screen == state_.currentScreen && ahead_.captionDrawn && first.content != 0;
        if (!captionAhead)
            if (Surface* c = pool_.caption()) c->clear(kBlack);
    }
    ++state_.globalFrame;

    drawScreenLayer();
    slideStep(*this);
    composeFinal(*this);
    drawParticles(*this);

    Surface* composition = pool_.composition();
    if (settings_.screenshotRequest.exchange(false) && composition && pool_.screenshotScratch() &&
        settings_.saveScreenshot)
        settings_.saveScreenshot(*composition, *pool_.screenshotScratch());

    if (!display_ || !composition) return 0;
    const Rect16& s = state_.finalSource;
    const Rect16& t = state_.finalTarget;
    display_->stretchToBack(rectAt(t.x, t.y, t.w, t.h), composition, rectAt(s.x, s.y, s.w, s.h));
    const int status = display_->present();
    return status < 0 ? status : 0;
}

void PlayerEngine::drawScreenLayer() {
    ScreenRecord& s = model_.screens[state_.currentScreen % kMaxScreens];
    const std::uint32_t t = state_.screenFrame;
    if (t == kNoFrame || std::int64_t(t) > std::int64_t(std::max(s.frameCount, 0))) return;
    Surface* page = pool_.screenPage();

    if (t == kScreenHandOver) {
        state_.composeMode = 0;
        state_.slideFrame = kNoFrame;
        state_.slideLength = slideSequenceLength(*this, s);
    }
    if (t == slideStartFrame(s.frameCount)) {
        state_.composeMode = 1;
        state_.slideFrame = 0;
        state_.slideScreen = state_.currentScreen;
        state_.slideLength = slideSequenceLength(*this, s);
    }

    if (page) {
        Surface* bg = pool_.backgroundPicture(s.bg);
        const Rect cut = backgroundCut();
        const bool covers = bg && cut.right <= bg->width() && cut.bottom <= bg->height();
        if (!bg || std::int64_t(t) < s.bgStartFrame || !covers) page->clear(kBlack);
        if (bg && std::int64_t(t) >= s.bgStartFrame) copyClipped(page, 0, 0, bg, cut, false);
    }

    if (t == 0) prepareScreenStart(s);
    if (!page) {
        state_.screenFrame = t + 1;
        return;
    }

    // Caption reveal: rows appear from the top at contentRate rows per frame, under everything else.
    if (s.content != 0 && std::int64_t(t) >= s.contentStartFrame && std::int64_t(t) <= s.contentEndFrame) {
        const std::int64_t d = std::int64_t(t) - s.contentStartFrame;
        const int full = std::max<int>(s.contentDisplay.h, 0);
        const int visible = s.contentRate == 0 ? full : int(std::min<std::int64_t>(d * s.contentRate, full));
        if (visible > 0 && s.contentDisplay.w > 0)
            copyClipped(page, s.contentDisplay.x, s.contentDisplay.y, pool_.caption(),
                        rectAt(0, 0, s.contentDisplay.w, visible), true);
    }

    drawScreenCartoons(*this, s, t, 0, page);

    if (s.slideScreen == 1) {
        Rect16 fp = s.slideFramePos;
        if (fp.w == 0 || fp.h == 0)
            fp = Rect16{std::int16_t(settings_.sceneOffsetX), std::int16_t(settings_.sceneOffsetY), 1024, 768};
        Surface* s3 = pool_.scratch(3);
        if (s3) {
            const int w = std::clamp<int>(fp.w, 0, s3->width()), h = std::clamp<int>(fp.h, 0, s3->height());
            if (t == 0 && w > 0 && h > 0) {
                Surface* s0 = pool_.scratch(0);
                Surface* photo = pool_.photo(s.mainPhoto);
                const bool vertical = s.mainPhoto < kMaxAlbumPhotos && model_.photos[s.mainPhoto].scale != 0;
                const Rect whole = rectAt(0, 0, vertical ? 576 : 1024, 768);
                const Rect area = rectAt(0, 0, w, h);
                s3->fillRect(area, s3->colorKey());
                if (photo) stretchClipped(s3, area, photo, whole, false);
                if (s0 && pool_.blank()) {
                    copy(s0, 0, 0, pool_.blank(), area, false);
                    copy(s0, 0, 0, s3, area, true);
                    copy(s3, 0, 0, s0, area, false);
                }
                const int f = s.slideFramePhotoNum;
                if (f >= 1 && f <= kMaxFrames) {
                    const Rect16& size = model_.frames[std::size_t(f - 1)].size;
                    if (Surface* frame = pool_.framePicture(f))
                        putPicture(s3, area, frame, rectAt(size.x, size.y, size.w, size.h));
                }
            }
            if (w > 0 && h > 0) copyClipped(page, fp.x, fp.y, s3, rectAt(0, 0, w, h), true);
        }
    } else {
        drawPhotoCards(*this, s, t, page);
    }

    // Decorations: parts of frame pictures laid on every frame with the black key.
    for (int k = 0; k < kMaxTransOverlays; ++k) {
        const int n = s.transFrames[k];
        if (n == 0) continue;
        Surface* picture = pool_.framePicture(n);
        if (!picture) continue;
        const Rect16& from = s.transPos[k];
        const Rect16& to = s.transDisplay[k];
        putPicture(page, rectAt(to.x, to.y, to.w, to.h), picture, rectAt(from.x, from.y, from.w, from.h));
    }

    drawScreenCartoons(*this, s, t, 1, page);
    state_.screenFrame = t + 1;
}

void PlayerEngine::prepareScreenStart(const ScreenRecord& s) {
    // What was made ahead for another screen is of no use, and this start overwrites it.
    const ScreenStartAhead ahead = std::exchange(ahead_, ScreenStartAhead{});
    const bool made = ahead.screen == state_.currentScreen;
    if (made && ahead.cacheFilled) {
        state_.screenCache = ahead.cache;
        for (int i = 0; i < kMaxCartoons; ++i) state_.cartoons[i].cacheSlot = ahead.cacheSlots[i];
    } else {
        fillAnimationCache(*this, s.cartoons, state_.cartoons, state_.screenCache, false);
    }
    for (int i = 0; i < kMaxCartoons; ++i) resetCartoon(s.cartoons[i], state_.cartoons[i]);

    if (s.content != 0 && !(made && ahead.captionDrawn)) {
        if (Surface* c = pool_.caption()) c->clear(kBlack);
        renderCaption(*this, s);
    }

    RequestBlock& b = state_.build;
    if (b.stagingLocked) {
        for (int i = 0; i < SurfacePool::kStagingCount; ++i)
            if (Surface* st = pool_.staging(i)) st->unlock();
    }
    b = RequestBlock{};

    // Of a card made ahead only what building sets is taken; the motion was set up by startScreen.
    auto take = [](CardState& to, const CardState& from) {
        to.built = from.built;
        to.w = from.w;
        to.h = from.h;
        to.outW = from.outW;
        to.outH = from.outH;
    };
    for (int j = 0; j < std::min<int>(s.smallCount, kMaxSmallPhotos); ++j) {
        const bool halfMade = made && j == ahead.cardsBuilt && ahead.cardPhotos;
        if ((made && j < ahead.cardsBuilt) || halfMade) {
            take(state_.front[j], ahead.front[j]);
            take(state_.reverse[j], ahead.reverse[j]);
            if (halfMade) finishCards(*this, s, j, state_.front[j], state_.reverse[j]);
        } else {
            buildCardSurfaces(*this, s, j, state_.front[j], state_.reverse[j]);
        }
        queueCardMask(*this, s, j);
    }
}

int PlayerEngine::startAheadTarget() const {
    if (!pool_.created()) return -1;
    // Between the slides' hand-over and the next screen's start nothing draws the screen layer,
    // so its caption, cards and animation cache are free.
    if (state_.composeMode != 2 || state_.screenFrame != kNoFrame) return -1;
    // A card still waiting for its soft mask would have it written over the card made ahead.
    if (state_.build.batchKind == kBuildCardMasks) return -1;
    return nextScreen(state_.currentScreen);
}

bool PlayerEngine::startAheadStep(int k) {
    if (k < 0 || k >= kMaxScreens) return false;
    if (ahead_.screen != k) {
        ahead_ = ScreenStartAhead{};
        ahead_.screen = k;
    }
    const ScreenRecord& s = model_.screens[std::size_t(k)];
    // One piece at a time: the animation cache, the caption, then a card in two steps.
    if (!ahead_.cacheFilled) {
        std::array<CartoonState, kMaxCartoons> slots{};
        fillAnimationCache(*this, s.cartoons, slots, ahead_.cache, false);
        for (int i = 0; i < kMaxCartoons; ++i) ahead_.cacheSlots[i] = slots[i].cacheSlot;
        ahead_.cacheFilled = true;
        return true;
    }
    if (!ahead_.captionDrawn) {
        if (s.content != 0) {
            if (Surface* c = pool_.caption()) c->clear(kBlack);
            renderCaption(*this, s);
        }
        ahead_.captionDrawn = true;
        return true;
    }
    if (startAheadMade(k)) return false;
    const int j = ahead_.cardsBuilt;
    if (!ahead_.cardPhotos && buildCardPhotos(*this, s, j, ahead_.front[j], ahead_.reverse[j])) {
        ahead_.cardPhotos = true;
        return true;
    }
    if (ahead_.cardPhotos) finishCards(*this, s, j, ahead_.front[j], ahead_.reverse[j]);
    ahead_.cardPhotos = false;
    ++ahead_.cardsBuilt;
    return true;
}

void PlayerEngine::prepareFirstScreen() {
    // Only before anything was drawn: later the screen layer may be using the surfaces.
    if (!pool_.created() || state_.globalFrame != 0 || state_.screenFrame != 0) return;
    while (startAheadStep(state_.currentScreen)) {
    }
}

void PlayerEngine::requestCardMask(int background, const Rect16& cardRect, int slot, bool reverse, int maskKind,
                                   int alpha) {
    RequestBlock& b = state_.build;
    if (b.stagingLocked) {
        for (int i = 0; i < SurfacePool::kStagingCount; ++i)
            if (Surface* s = pool_.staging(i)) s->unlock();
        b.stagingLocked = false;
    }
    if (b.count >= RequestBlock::kCapacity) return;
    BuildRequest& r = b.requests[b.count++];
    r = BuildRequest{};
    r.target = std::uint8_t(std::clamp(slot, 0, SurfacePool::kCardSlots - 1));
    r.reverse = reverse;
    r.background = std::uint8_t(std::clamp(background, 0, 255));
    r.window = cardRect;
    r.maskKind = std::uint8_t(std::clamp(maskKind, 0, 255));
    r.alpha = std::uint8_t(std::clamp(alpha, 0, 100));
    b.batchKind = kBuildCardMasks;
}

bool PlayerEngine::buildPending() const {
    if (state_.build.count != 0 || state_.build.status == kBuildFinished) return true;
    const int k = startAheadTarget();
    return k >= 0 && !startAheadMade(k);
}

bool PlayerEngine::startAheadMade(int k) const {
    const ScreenRecord& s = model_.screens[std::size_t(k)];
    return ahead_.screen == k && ahead_.cacheFilled && ahead_.captionDrawn &&
           ahead_.cardsBuilt >= std::min<int>(s.smallCount, kMaxSmallPhotos);
}

void PlayerEngine::buildStep() {
    RequestBlock& b = state_.build;
    if (b.status == kBuildFinished) {
        if (b.batchKind == kBuildSlidePages) completeSlidePages(*this);
        b.status = kBuildNew;
        b.count = 0;
        b.current = 0;
        b.batchKind = kBuildNone;
        return;
    }
    if (b.count == 0) {
        startAheadStep(startAheadTarget());
        return;
    }
    if (b.current >= b.count) {
        b.status = kBuildFinished;
        return;
    }
    buildRequestSlice();
}

void PlayerEngine::buildRequestSlice() {
    RequestBlock& b = state_.build;
    const BuildRequest& r = b.requests[b.current];
    auto nextRequest = [&] {
        ++b.current;
        b.status = b.current >= b.count ? kBuildFinished : kBuildNext;
    };
    Surface* s0 = pool_.staging(0);
    Surface* s1 = pool_.staging(1);
    Surface* s2 = pool_.staging(2);
    if (!s0 || !s1 || !s2) {
        nextRequest();
        return;
    }
    Surface* card = b.batchKind == kBuildCardMasks ? (r.reverse ? pool_.reverseCard(r.target) : pool_.frontCard(r.target))
                                                   : nullptr;

    if (b.status == kBuildNew || b.status == kBuildNext) {
        int w = 0, h = 0;
        if (b.batchKind == kBuildCardMasks) {
            if (card) {
                w = std::min({int(r.window.w), card->width(), s0->width()});
                h = std::min({int(r.window.h), card->height(), s0->height()});
            }
            if (w > 0 && h > 0) {
                const Rect area = rectAt(0, 0, w, h);
                // What lies behind the card where it starts; white where there is no background.
                s0->fillRect(area, 0xFFFF);
                if (Surface* bg = pool_.backgroundPicture(r.background)) {
                    const Rect cut = backgroundCut();
                    copyClipped(s0, 0, 0, bg, rectAt(cut.left + r.window.x, cut.top + r.window.y, w, h), false);
                }
                copy(s1, 0, 0, card, area, false);
                if (Surface* m = pool_.mask(maskForKind(r.maskKind)))
                    stretch(s2, area, m, m->bounds(), false);
                else
                    s2->fillRect(area, 0);  // no mask built: the card shows unchanged
            }
        } else if (!beginSlidePageRequest(*this, r, w, h)) {
            w = h = 0;
        }
        if (w <= 0 || h <= 0) {
            nextRequest();
            return;
        }
        b.buildWidth = w;
        b.buildHeight = h;
        b.status = kBuildRunning;
        b.progress = 0;
    }

    std::ptrdiff_t p0 = 0, p1 = 0, p2 = 0;
    std::uint16_t* px0 = s0->lock(&p0);
    std::uint16_t* px1 = px0 ? s1->lock(&p1) : nullptr;
    std::uint16_t* px2 = px1 ? s2->lock(&p2) : nullptr;
    if (!px2) {
        if (px1) s1->unlock();
        if (px0) s0->unlock();
        return;
    }
    b.stagingLocked = true;
    int columns = 0;
    bool done = b.progress >= std::uint32_t(b.buildWidth);
    while (!done) {
        softMaskColumn(px0, p0, px1, p1, px2, p2, int(b.progress), b.buildHeight, r.alpha);
        ++b.progress;
        ++columns;
        done = b.progress >= std::uint32_t(b.buildWidth);
        const bool sliceOver = options_.columnsPerBuildStep > 0 ? columns >= options_.columnsPerBuildStep
                                                                : nowMs() - frameStartMs_ > options_.buildBudgetMs;
        if (sliceOver) break;
    }
    s0->unlock();
    s1->unlock();
    s2->unlock();
    b.stagingLocked = false;
    if (!done) return;

    if (b.batchKind == kBuildCardMasks) {
        if (card) copy(card, 0, 0, s0, rectAt(0, 0, b.buildWidth, b.buildHeight), false);
    } else {
        finishSlidePageRequest(*this, r);
    }
    nextRequest();
}

}  // namespace kalimo
