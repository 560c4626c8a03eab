#include "player/PhotoCards.h"

#include "player/Cartoons.h"
#include "player/Clip.h"
#include "player/CropFit.h"
#include "player/FrameShapes.h"
#include "player/Transitions.h"

#include <algorithm>
#include <cstdlib>

namespace kalimo {
namespace {

constexpr MotionBox kFrontBox{-800, 1800, -800, 1600};
constexpr MotionBox kReverseBox{-800, 1500, -800, 1500};
constexpr int kEntryFrames = 150;

// The photo a slot shows, with its crop and orientation; false when the slot names no photo.
bool slotPhoto(const ScreenRecord& screen, const SmallPhotoRecord& r, int& photo, Rect16& crop, bool& vertical) {
    if (r.selNum < 1 || r.selNum > kMaxScreenPhotos) return false;
    const int pick = r.selNum - 1;
    photo = screen.slidePhotos[pick];
    crop = screen.slidePhotoSrc[pick];
    vertical = screen.slidePhotoScale[pick] != 0;
    return true;
}

// Puts a rectangle of `picture` over (0,0,w,h) of `card` with the black key: unscaled when the
// sizes agree, stretched otherwise.
void putOver(Surface* card, int w, int h, Surface* picture, const Rect16& pos) {
    if (!card || !picture) return;
    const Rect source = rectAt(pos.x, pos.y, pos.w, pos.h);
    if (pos.w == w && pos.h == h)
        copyClipped(card, 0, 0, picture, source, true);
    else
        stretchClipped(card, rectAt(0, 0, w, h), picture, source, true);
}

// Turns a card by `degrees` through scratch 0; returns the turned size (cut to the card surface).
void rotateCard(PlayerEngine& engine, Surface* card, int w, int h, int degrees, std::int16_t& outW, std::int16_t& outH) {
    Surface* scratch = engine.pool().scratch(0);
    if (!card || !scratch) return;
    scratch->clear(Rgb{255, 255, 255});
    const RotateResult turned = rotateInto(card, w, h, double(degrees), scratch);
    const int cw = std::min({turned.outWidth, card->width(), scratch->width()});
    const int ch = std::min({turned.outHeight, card->height(), scratch->height()});
    if (cw <= 0 || ch <= 0) return;
    copy(card, 0, 0, scratch, rectAt(0, 0, cw, ch), false);
    outW = std::int16_t(cw);
    outH = std::int16_t(ch);
}

bool insideBox(const CardState& s, const MotionBox& box) {
    return s.x >= box.minX && s.x <= box.maxX && s.y >= box.minY && s.y <= box.maxY;
}

// ±(random mod range): the sign from one number's parity, the size from a second number.
std::int16_t randomOffset(PlayerEngine& engine, int range) {
    const bool negative = (engine.nextRandom() & 1u) != 0;
    const int magnitude = int(engine.nextRandom() % std::uint32_t(range));
    return std::int16_t(negative ? -magnitude : magnitude);
}

void chooseEntryEffect(PlayerEngine& engine, ScreenRecord& screen, bool reverseSide) {
    TransitionLists& lists = engine.state().transitions;
    if (screen.transEffectLen > 0) {
        const int len = std::min<int>(screen.transEffectLen, kTransListLength);
        if (reverseSide) {
            screen.transCursor = std::uint8_t(screen.transCursor + 1 >= len ? 0 : screen.transCursor + 1);
        } else {
            screen.transCursor = std::uint8_t(engine.nextRandom() % std::uint32_t(len));
        }
    } else if (lists.length[2] > 0) {
        const int len = lists.length[2];
        if (reverseSide)
            lists.cursor[2] = std::uint8_t(lists.cursor[2] + 1 >= len ? 0 : lists.cursor[2] + 1);
        else
            lists.cursor[2] = std::uint8_t(engine.nextRandom() % std::uint32_t(len));
    }
}

struct Phase {
    std::int32_t start, end;
    const PathPoints* path;
    const AlphaPath* alpha;
    std::uint8_t trans;
    CardState* state;
    Surface* card;
    bool reverseSide;
};

void drawPhase(PlayerEngine& engine, ScreenRecord& screen, const Phase& p, std::uint32_t t, Surface* page) {
    CardState& s = *p.state;
    if (!s.built || !p.card) return;
    if (std::int64_t(t) < p.start || std::int64_t(t) > p.end) return;
    ++s.stepCount;
    moveCard(engine, *p.path, s, p.reverseSide);

    const int cw = s.outW > 0 ? s.outW : s.w, ch = s.outW > 0 ? s.outH : s.h;
    Rect target = rectAt(s.x, s.y, cw, ch), source = rectAt(0, 0, cw, ch);
    if (!clipPair(target, source, std::min(engine.width(), page->width()), std::min(engine.height(), page->height()),
                  p.card->width(), p.card->height()))
        return;
    const std::int64_t r = std::int64_t(t) - p.start;
    bool drawn = false;
    if (engine.settings().hardwareEffects) {
        if (const auto alpha = alphaAt(*p.alpha, r); alpha && *alpha <= 254) {
            blendThroughScratch(engine, page, p.card, source, target, *alpha);
            drawn = true;
        }
    }
    if (p.trans != 0 && p.start != 0 && r < kEntryFrames) {
        if (r == 1) chooseEntryEffect(engine, screen, p.reverseSide);
        drawTransition(engine, kTransitionCardEntry, std::uint32_t(std::max<std::int64_t>(r, 0)), p.card, source,
                       page, target);
    } else if (!drawn) {
        copy(page, target.left, target.top, p.card, source, true);
    }
}

}  // namespace

void cardSize(const SmallPhotoRecord& r, bool vertical, int& w, int& h) {
    w = r.size.w;
    h = r.size.h;
    if (vertical && w > kVerticalPhotoWidth) w = kVerticalPhotoWidth;
}

void resetCardState(const SmallPhotoRecord& r, CardState& front, CardState& reverse) {
    auto reset = [](CardState& s, const PathPoints& path, const Quad& fl, const Quad& range) {
        s.segment = 0;
        s.stepCount = 0;
        s.x = path[0].x;
        s.y = path[0].y;
        s.floatParam = fl;
        s.floatRange = range;
        s.waitCount = 0;
        s.bounceMark = 0;
        if (fl[0] > 0) {
            s.bounceMark = std::uint8_t(fl[1]);
            s.waitReload = 2;
            s.originX = path[0].x;
            s.originY = path[0].y;
        }
    };
    reset(front, r.path, r.floatParam, r.floatRange);
    front.floatParam[2] = r.floatStart;
    if (r.reverse == 1) {
        reset(reverse, r.reversePath, r.reverseFloat, r.reverseFloatRange);
        reverse.floatParam[2] = r.reverseFloatStart;
    }
}

void buildCards(PlayerEngine& engine, const ScreenRecord& screen, int slot) {
    if (slot < 0 || slot >= kMaxSmallPhotos) return;
    EngineState& st = engine.state();
    buildCardSurfaces(engine, screen, slot, st.front[slot], st.reverse[slot]);
    queueCardMask(engine, screen, slot);
}

void buildCardSurfaces(PlayerEngine& engine, const ScreenRecord& screen, int slot, CardState& front, CardState& back) {
    if (buildCardPhotos(engine, screen, slot, front, back)) finishCards(engine, screen, slot, front, back);
}

bool buildCardPhotos(PlayerEngine& engine, const ScreenRecord& screen, int slot, CardState& front, CardState& back) {
    if (slot < 0 || slot >= kMaxSmallPhotos) return false;
    front.built = back.built = false;
    front.outW = front.outH = back.outW = back.outH = 0;
    SurfacePool& pool = engine.pool();
    if (slot >= SurfacePool::kCardSlots) return false;
    const SmallPhotoRecord& r = screen.smallPhotos[slot];
    int photoIndex = 0;
    Rect16 crop;
    bool vertical = false;
    if (!slotPhoto(screen, r, photoIndex, crop, vertical)) return false;

    Surface* card = pool.frontCard(slot);
    Surface* reverseCard = pool.reverseCard(slot);
    Surface* blank = pool.blank();
    Surface* s0 = pool.scratch(0);
    Surface* s1 = pool.scratch(1);
    Surface* photo = pool.photo(photoIndex);
    if (!card || !reverseCard || !blank || !s0 || !s1) return false;

    int w = 0, h = 0;
    cardSize(r, vertical, w, h);
    // The card, the scratch surfaces and the blank bound what can be built.
    w = std::min({w, card->width(), s0->width(), blank->width()});
    h = std::min({h, card->height(), s0->height(), blank->height()});
    if (w <= 0 || h <= 0) return false;
    const Rect whole = rectAt(0, 0, w, h);
    const Rect16 fitted = cropFit(w, h, crop, vertical);
    const Rect from = rectAt(fitted.x, fitted.y, fitted.w, fitted.h);

    // Front: the photo over the near-white blank, so that pure white photo pixels are not holes.
    copy(card, 0, 0, blank, whole, false);
    s0->fillRect(whole, s0->colorKey());
    if (photo && fitted.w > 0) stretchClipped(s0, whole, photo, from, false);
    copy(card, 0, 0, s0, whole, true);
    front.w = std::int16_t(w);
    front.h = std::int16_t(h);
    front.built = true;

    if (r.reverse == 1) {
        copy(s1, 0, 0, blank, whole, false);
        s0->fillRect(whole, s0->colorKey());
        if (photo && fitted.w > 0) stretchClipped(s0, whole, photo, from, false);
        copy(s1, 0, 0, s0, whole, true);
        for (int k = 0; k < w; ++k) copy(s0, w - 1 - k, 0, s1, rectAt(k, 0, 1, h), false);
        copy(reverseCard, 0, 0, s0, whole, false);
        back.w = std::int16_t(w);
        back.h = std::int16_t(h);
        back.built = true;
    }
    return true;
}

void finishCards(PlayerEngine& engine, const ScreenRecord& screen, int slot, CardState& front, CardState& back) {
    if (slot < 0 || slot >= SurfacePool::kCardSlots || !front.built) return;
    SurfacePool& pool = engine.pool();
    const SmallPhotoRecord& r = screen.smallPhotos[slot];
    Surface* card = pool.frontCard(slot);
    Surface* reverseCard = pool.reverseCard(slot);
    if (!card || !reverseCard) return;
    const int w = front.w, h = front.h;

    if (r.frame != 0)
        drawFrameShape(engine, card, w, h, r.frame, r.frameParamA, r.frameParamB, r.frameColour,
                       back.built ? reverseCard : nullptr);

    if (r.frameMask != 0) {
        // Decorations come from animation picture n + 1 and are cut with the black key.
        if (Surface* deco = pool.animationPicture(r.frameMask + 1)) {
            deco->setColorKey(Rgb{0, 0, 0});
            putOver(card, w, h, deco, r.frameMaskPos);
            if (back.built) putOver(reverseCard, w, h, deco, r.frameMaskPos);
        }
    }

    if (r.rotateAngle[0] != 0) rotateCard(engine, card, w, h, r.rotateAngle[0], front.outW, front.outH);
    if (back.built && r.reverseRotateAngle[0] != 0)
        rotateCard(engine, reverseCard, w, h, r.reverseRotateAngle[0], back.outW, back.outH);
}

void queueCardMask(PlayerEngine& engine, const ScreenRecord& screen, int slot) {
    if (slot < 0 || slot >= kMaxSmallPhotos) return;
    const SmallPhotoRecord& r = screen.smallPhotos[slot];
    const CardState& front = engine.state().front[slot];
    if (!front.built || r.mask == 0) return;
    const int cw = front.outW > 0 ? front.outW : front.w, ch = front.outW > 0 ? front.outH : front.h;
    engine.requestCardMask(screen.bg, Rect16{r.path[0].x, r.path[0].y, std::int16_t(cw), std::int16_t(ch)}, slot, false,
                           r.mask, r.maskAlphaValue);
}

void moveCard(PlayerEngine& engine, const PathPoints& path, CardState& s, bool reverseSide) {
    const bool floating = s.floatParam[0] > 0;
    const int current = floating ? 0 : std::min<int>(s.segment, kPathPoints - 1);
    const PathPoint& p = path[current];
    if (p.vx == 0 && p.vy == 0) return;
    if (!insideBox(s, reverseSide ? kReverseBox : kFrontBox)) return;

    if (floating) {
        if (s.waitCount > 0) {
            --s.waitCount;
            --s.stepCount;
            return;
        }
        const int distance = s.floatParam[0] + s.floatRange[2];
        const int angle = s.floatParam[2] + s.floatRange[3];
        const int mode = s.floatParam[1], speed = s.floatParam[3];
        const std::uint32_t n = s.stepCount;
        s.x = floatCoordinate(s.originX, speed, n, cosDegrees(angle));
        s.y = floatCoordinate(s.originY, speed, n, sinDegrees(angle));
        bool bounce = false;
        if ((mode == 1 || mode == 2) && std::abs(s.originX - s.x) > distance) {
            s.floatParam[2] = std::int16_t(reflectHorizontal(angle, s.floatParam[2]));
            s.bounceMark = 1;
            bounce = true;
        } else if ((mode == 3 || mode == 4) && std::abs(s.y - s.originY) > distance) {
            s.floatParam[2] = std::int16_t(reflectVertical(angle, s.floatParam[2]));
            s.bounceMark = 3;
            bounce = true;
        }
        if (bounce) {
            s.waitCount = s.waitReload;
            s.stepCount = 0;
            s.originX = s.x;
            s.originY = s.y;
            if (s.floatRange[0] > 0) s.floatRange[2] = randomOffset(engine, s.floatRange[0]);
            if (s.floatRange[1] > 0) s.floatRange[3] = randomOffset(engine, s.floatRange[1]);
        }
        return;
    }

    const std::uint32_t n = s.stepCount;
    s.x = pathCoordinate(p.x, p.vx, n);
    s.y = pathCoordinate(p.y, p.vy, n);
    if (current + 1 >= kPathPoints) return;
    const PathPoint& next = path[current + 1];
    // A card that steps over its next point is put on it: cards always land.
    const bool arrived = (s.x == next.x && s.y == next.y) || (p.vx >= 1 && s.x > next.x) ||
                         (p.vx < 0 && s.x < next.x) || (p.vy >= 1 && s.y > next.y) || (p.vy < 0 && s.y < next.y);
    if (arrived) {
        s.x = next.x;
        s.y = next.y;
        s.segment = std::uint8_t(current + 1);
        s.stepCount = 0;
    }
}

void drawPhotoCards(PlayerEngine& engine, ScreenRecord& screen, std::uint32_t t, Surface* page) {
    if (!page) return;
    EngineState& st = engine.state();
    SurfacePool& pool = engine.pool();
    const int count = std::min<int>(screen.smallCount, SurfacePool::kCardSlots);
    for (int j = 0; j < count; ++j) {
        const SmallPhotoRecord& r = screen.smallPhotos[j];
        drawPhase(engine, screen,
                  Phase{r.startFrame, r.endFrame, &r.path, &r.alphaPath, r.trans, &st.front[j], pool.frontCard(j), false},
                  t, page);
    }
    for (int j = 0; j < count; ++j) {
        const SmallPhotoRecord& r = screen.smallPhotos[j];
        if (r.reverse != 1) continue;
        drawPhase(engine, screen,
                  Phase{r.reverseStartFrame, r.reverseEndFrame, &r.reversePath, &r.reverseAlphaPath, r.reverseTrans,
                        &st.reverse[j], pool.reverseCard(j), true},
                  t, page);
    }
}

}  // namespace kalimo
