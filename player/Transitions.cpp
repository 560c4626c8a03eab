#include "player/Transitions.h"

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
    if (kind == kTransitionSlides) return entryAt(t.lists[1], t.length[1], t.cursor[1]);
    return entryAt(t.lists[0], t.length[0], t.cursor[0]);
}

// FIXME: effects are not drawn yet; the incoming picture replaces the outgoing one at once.
void drawTransition(PlayerEngine& engine, int kind, std::uint32_t /*f*/, Surface* source, const Rect& sourceRect,
                    Surface* destination, const Rect& area) {
    if (!source || !destination) return;
    const Rect src{sourceRect.left, sourceRect.top, sourceRect.left + std::min(sourceRect.width(), area.width()),
                   sourceRect.top + std::min(sourceRect.height(), area.height())};
    copy(destination, area.left, area.top, source, src, kind == kTransitionCardEntry);
    if (kind != kTransitionCardEntry) {
        Surface* k = engine.pool().composition();
        if (k && k != destination) copy(k, 0, 0, destination, destination->bounds(), false);
    }
}

}  // namespace kalimo
