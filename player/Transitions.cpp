#include "player/Transitions.h"

#include "player/SlideSequence.h"

#include <algorithm>

namespace kalimo {
namespace {

void shuffleInto(PlayerEngine& engine, const TransList& source, int sourceLength, TransList& out, std::uint8_t& length) {
    out.fill(0);
    const int n = std::clamp(sourceLength, 0, kTransListLength);
    // The distinct numbers of the source, then placed in a random order by drawing source entries
    // until each has been placed once.
    TransList distinct{};
    int count = 0;
    for (int i = 0; i < n; ++i) {
        const std::uint8_t v = source[i];
        if (v == 0) break;
        if (std::find(distinct.begin(), distinct.begin() + count, v) == distinct.begin() + count) distinct[count++] = v;
    }
    int placed = 0;
    while (placed < count) {
        const std::uint8_t v = distinct[engine.nextRandom() % std::uint32_t(count)];
        if (std::find(out.begin(), out.begin() + placed, v) == out.begin() + placed) out[placed++] = v;
    }
    length = std::uint8_t(count);
}

std::uint8_t entryAt(const TransList& list, int length, int index) {
    if (length <= 0) return 0;
    return list[std::size_t(index % std::min(length, kTransListLength))];
}

}  // namespace

void buildTransitionLists(PlayerEngine& engine) {
    const SceneModel& m = engine.model();
    TransitionLists& t = engine.state().transitions;
    shuffleInto(engine, m.transEffectScreenSlider, m.transEffectScreenSliderLen, t.lists[0], t.length[0]);
    shuffleInto(engine, m.transEffectSlider, m.transEffectSliderLen, t.lists[1], t.length[1]);
    shuffleInto(engine, m.transEffectScreen, m.transEffectScreenLen, t.lists[2], t.length[2]);
    // Before the first entry: the first advance selects entry 0.
    for (int i = 0; i < 3; ++i) t.cursor[i] = t.length[i];
}

void advanceTransitionCursor(PlayerEngine& engine, int list) {
    TransitionLists& t = engine.state().transitions;
    if (list < 0 || list > 2) return;
    t.cursor[list] = std::uint8_t(t.cursor[list] + 1 >= t.length[list] ? 0 : t.cursor[list] + 1);
}

int transitionEffect(PlayerEngine& engine, int kind) {
    EngineState& st = engine.state();
    const TransitionLists& t = st.transitions;
    if (kind == kTransitionCardEntry) {
        const ScreenRecord& s = engine.model().screens[st.currentScreen % kMaxScreens];
        if (s.transEffectLen > 0) return entryAt(s.transEffect, s.transEffectLen, s.transCursor);
        return entryAt(t.lists[2], t.length[2], t.cursor[2]);
    }
    if (kind == kTransitionSlides) {
        const SlideRecord& g = chosenSlide(engine.model(), engine.model().screens[st.slideScreen % kMaxScreens]);
        if (g.transEffectLen > 0) return entryAt(g.transEffect, g.transEffectLen, st.slideCounter == 0 ? 0 : st.slideCounter - 1);
        return entryAt(t.lists[1], t.length[1], t.cursor[1]);
    }
    return entryAt(t.lists[0], t.length[0], t.cursor[0]);
}

namespace {

struct PatchSink {
    TransitionPatches& out;
    int w, h;
    bool clampToArea = true;

    void add(int x0, int y0, int x1, int y1) {
        if (clampToArea) {
            x1 = std::min(x1, w);
            y1 = std::min(y1, h);
        }
        if (x1 <= x0 || y1 <= y0 || out.count >= TransitionPatches::kCapacity) return;
        out.rects[std::size_t(out.count++)] = Rect{x0, y0, x1, y1};
    }
    // A box of size sw×sh centred in the cell (x, y, cw, ch).
    void centred(int x, int y, int cw, int ch, int sw, int sh) {
        const int left = x + (cw - sw) / 2, top = y + (ch - sh) / 2;
        add(left, top, left + sw, top + sh);
    }
};

// The integer part of (frames / span) × full, or the full size once span frames have passed.
int grown(int frames, int span, int full) {
    if (frames >= span) return full;
    return int(std::int64_t(frames) * full / span);
}

// Side of the square blocks of effects 7, 8 and 9.
int blockSide(int w, int h) { return h / 8 >= w / 11 ? h / 8 + 1 : w / 11 + 1; }

}  // namespace

TransitionPatches transitionPatches(int effect, std::uint32_t frame, int w, int h) {
    TransitionPatches out;
    if (w <= 0 || h <= 0 || effect < 1 || effect > 16) return out;
    const int f = int(std::min(frame, kTransitionFrames));
    PatchSink sink{out, w, h};
    const int e = blockSide(w, h);
    const int total = int(kTransitionFrames);

    switch (effect) {
    case 1: {   // bands opening from their centre lines, top to bottom
        const int b = h / 20;
        for (int k = 0; k < 20; ++k)
            if (f > 5 * k) sink.centred(0, k * b, w, b, w, grown(f - 5 * k, 30, b));
        break;
    }
    case 2: {   // bands growing from their left edges, left to right
        const int b = w / 18 + 1;
        for (int k = 0; k < 18; ++k)
            if (f > 5 * k) sink.add(k * b, 0, k * b + grown(f - 5 * k, 40, b), h);
        break;
    }
    case 3: {   // pairs of bands spreading from the middle
        const int b = h / 20 + 1;
        for (int k = 0; k < 10; ++k) {
            if (f <= 5 * k) continue;
            const int s = grown(f - 5 * k, 30, b);
            sink.centred(0, (9 - k) * b, w, b, w, s);
            sink.centred(0, (10 + k) * b, w, b, w, s);
        }
        break;
    }
    case 4:
    case 5:
    case 6: {   // vertical bands opening as boxes from their centres
        const int n = effect == 6 ? 19 : 17;
        const int b = w / n + 1;
        auto band = [&](int x, int start) {
            if (f <= start) return;
            if (f >= start + 50) {
                sink.add(x, 0, x + b, h);
                return;
            }
            sink.centred(x, 0, b, h, grown(f - start, 50, b), grown(f - start, 50, h));
        };
        if (effect == 6) {
            for (int k = 0; k < 10; ++k) {
                band(k * b, 6 * k);
                if (18 - k != k) band((18 - k) * b, 6 * k);
            }
        } else {
            for (int k = 0; k < 17; ++k) band((effect == 4 ? 16 - k : k) * b, 5 * k);
        }
        break;
    }
    case 7:
    case 9: {   // square blocks: a diagonal wave (7) or six scattered start times (9)
        const int span = effect == 7 ? 40 : 50;
        for (int r = 0; r < 8; ++r)
            for (int j = 0; j < 11; ++j) {
                const int start = effect == 7 ? 6 * (r + j) : ((8 * r + j) % 6) * 10;
                if (f <= start) continue;
                const int s = grown(f - start, span, e);
                sink.centred(j * e, r * e, e, e, s, s);
            }
        break;
    }
    case 8: {   // columns of blocks from the centre column outwards
        auto column = [&](int j, int start) {
            if (f <= start) return;
            if (f >= start + 30) {
                sink.add(j * e, 0, j * e + e, h);
                return;
            }
            const int s = grown(f - start, 30, e);
            for (int r = 0; r < 8; ++r) sink.centred(j * e, r * e, e, e, s, s);
        };
        column(5, 0);
        for (int k = 1; k <= 5; ++k) {
            column(5 - k, 15 * k);
            column(5 + k, 15 * k);
        }
        break;
    }
    case 10: {   // rings of cells opening from the middle outwards
        const int cw = w / 12 + 1, ch = h / 10 + 1;
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 12; ++j) {
                const int dRow = std::max({4 - i, i - 5, 0}), dCol = std::max({4 - j, j - 7, 0});
                const int start = std::max(dRow, dCol) * 15;
                if (f <= start) continue;
                sink.centred(j * cw, i * ch, cw, ch, grown(f - start, 40, cw), grown(f - start, 40, ch));
            }
        break;
    }
    case 11: {   // fixed pixel columns, widening outwards, each opening from the centre line
        static constexpr int kLeft[5] = {640, 480, 320, 160, 0};
        static constexpr int kRight[4] = {800, 960, 1120, 1280};
        sink.clampToArea = false;
        for (int k = 0; k < 5; ++k) {
            if (f <= 15 * k) continue;
            const int s = grown(f - 15 * k, 75, h);
            sink.centred(kLeft[k], 0, (k < 4 ? kRight[k] : w) - kLeft[k], h,
                         (k < 4 ? kRight[k] : w) - kLeft[k], s);
        }
        break;
    }
    case 12: {   // alternate bands from the top and the bottom
        const int b = w / 16, s = grown(f, total, h);
        for (int k = 0; k < 16; ++k) {
            if (k % 2 == 0)
                sink.add(k * b, 0, k * b + b, s);
            else
                sink.add(k * b, h - s, k * b + b, h);
        }
        break;
    }
    case 13: {   // alternate bands from the left and the right
        const int b = h / 10, s = grown(f, total, w);
        for (int i = 0; i < 10; ++i) {
            const int y0 = i * b, y1 = i == 9 ? h : y0 + b;
            if (i % 2 == 0)
                sink.add(0, y0, s, y1);
            else
                sink.add(w - s, y0, w, y1);
        }
        break;
    }
    case 14: {   // a cross
        const int sw = grown(f, total, w), sh = grown(f, total, h);
        sink.centred(0, 0, w, h, w, sh);
        sink.centred(0, 0, w, h, sw, h);
        break;
    }
    case 15: {   // two boxes from opposite corners
        const int sw = grown(f, total, w), sh = grown(f, total, h);
        sink.add(0, 0, sw, sh);
        sink.add(w - sw, h - sh, w, h);
        break;
    }
    case 16: {   // one box from the centre
        sink.centred(0, 0, w, h, grown(f, total, w), grown(f, total, h));
        break;
    }
    default:
        break;
    }
    return out;
}

void drawTransition(PlayerEngine& engine, int kind, std::uint32_t f, Surface* source, const Rect& sourceRect,
                    Surface* destination, const Rect& area) {
    if (!source || !destination) return;
    const int effect = transitionEffect(engine, kind);
    // No effect: the outgoing picture stays as the last frame showed it.
    if (effect < 1) return;
    const bool keyed = kind == kTransitionCardEntry;
    const int w = area.width(), h = area.height();
    const TransitionPatches patches = transitionPatches(effect, f, w, h);
    for (int i = 0; i < patches.count; ++i) {
        const Rect& p = patches.rects[std::size_t(i)];
        // Effect 11's fixed columns may reach past a narrow area; what does not fit is not drawn.
        if (p.left < 0 || p.top < 0 || p.right > w || p.bottom > h) continue;
        const Rect from{sourceRect.left + p.left, sourceRect.top + p.top, sourceRect.left + p.right,
                        sourceRect.top + p.bottom};
        const int x = area.left + p.left, y = area.top + p.top;
        if (from.left < 0 || from.top < 0 || from.right > source->width() || from.bottom > source->height()) continue;
        if (x < 0 || y < 0 || x + p.width() > destination->width() || y + p.height() > destination->height()) continue;
        copy(destination, x, y, source, from, keyed);
    }
    if (kind != kTransitionCardEntry) {
        Surface* k = engine.pool().composition();
        if (k && k != destination) {
            const int cw = std::min({k->width(), destination->width(), engine.width()});
            const int ch = std::min({k->height(), destination->height(), engine.height()});
            if (cw > 0 && ch > 0) copy(k, 0, 0, destination, Rect{0, 0, cw, ch}, false);
        }
    }
}

}  // namespace kalimo
