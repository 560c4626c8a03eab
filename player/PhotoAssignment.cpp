#include "player/PhotoAssignment.h"

#include <algorithm>

namespace kalimo {

namespace {

// Random searches give up after this many draws; the photo searches have always used 10000.
constexpr int kPhotoDraws = 10000;
constexpr int kSlideDraws = 1000;

std::uint8_t u8(int v) { return static_cast<std::uint8_t>(v); }

// A slide of a group with n slides not yet in `used` (the caller makes sure one is free): drawn at
// random, or the lowest free one should the draws keep hitting used ones.
int drawFreeSlide(int n, const UsedSlides& used, const RandomSource& random) {
    for (int i = 0; i < kSlideDraws; ++i) {
        int r = static_cast<int>(random() % std::uint32_t(n));
        if (!used.contains(r)) return r;
    }
    for (int r = 0; r < n; ++r)
        if (!used.contains(r)) return r;
    return 0;
}

// A photo of orientation o not used yet, or -1.
int findFreshPhoto(const SceneModel& model, int o, const AssignmentState& state, const RandomSource& random) {
    const int count = model.photoCount;
    auto fresh = [&](int p) { return model.photos[std::size_t(p)].scale == o && !model.photos[std::size_t(p)].used; };
    if (!state.photoRandom) {
        for (int p = 0; p < count; ++p)
            if (fresh(p)) return p;
        return -1;
    }
    if (count == 0) return -1;
    for (int i = 0; i < kPhotoDraws; ++i) {
        int p = static_cast<int>(random() % std::uint32_t(count));
        if (fresh(p)) return p;
    }
    return -1;
}

void putPhoto(const SceneModel& model, ScreenRecord& screen, int slot, int photo) {
    const PhotoEntry& entry = model.photos[std::size_t(photo)];
    screen.slidePhotos[std::size_t(slot)] = u8(photo);
    screen.slidePhotoScale[std::size_t(slot)] = entry.scale;
    screen.slidePhotoSrc[std::size_t(slot)] = entry.src;
}

void copySlot(ScreenRecord& screen, int from, int to) {
    screen.slidePhotos[std::size_t(to)] = screen.slidePhotos[std::size_t(from)];
    screen.slidePhotoScale[std::size_t(to)] = screen.slidePhotoScale[std::size_t(from)];
    screen.slidePhotoSrc[std::size_t(to)] = screen.slidePhotoSrc[std::size_t(from)];
}

}  // namespace

bool UsedSlides::contains(int slide) const {
    for (int i = 0; i < count; ++i)
        if (index[std::size_t(i)] == slide) return true;
    return false;
}

void UsedSlides::add(int slide) {
    if (count < kMaxSlidesPerGroup) index[std::size_t(count++)] = u8(slide);
}

AssignmentState startAssignment(SceneModel& model, bool photoRandom) {
    AssignmentState state;
    state.photoRandom = photoRandom;
    for (int p = 0; p < model.photoCount; ++p) {
        PhotoEntry& entry = model.photos[std::size_t(p)];
        // Any scale but 0 is a portrait photo; held as 1 so that the searches by orientation find it.
        entry.scale = entry.scale != 0 ? 1 : 0;
        entry.used = false;
        (entry.scale == 0 ? state.landscapeLeft : state.portraitLeft)++;
    }
    return state;
}

int chooseOrientation(int screenIndex, bool slideScreen, int landscapeLeft, int portraitLeft,
                      const std::array<std::uint8_t, 3>& slideCounts) {
    // A slide screen needs two photos of its orientation: the framed one and at least one slide.
    const int need = slideScreen ? 1 : 0;
    int want;
    if (landscapeLeft > need && portraitLeft > need) want = screenIndex % 2;
    else if (landscapeLeft > need) want = kLandscape;
    else want = kPortrait;

    const int h = slideCounts[kSlideGroupH], v = slideCounts[kSlideGroupV], n = slideCounts[kSlideGroupN];
    if (want == kLandscape && !(h == 0 && n == 0)) return kLandscape;
    return (v > 0 || n > 0) ? kPortrait : kLandscape;
}

SlideChoice chooseSlide(int orientation, const std::array<std::uint8_t, 3>& slideCounts, AssignmentState& state,
                        const RandomSource& random) {
    const int g = orientation == kPortrait ? kSlideGroupV : kSlideGroupH;
    const int own = slideCounts[std::size_t(g)];
    const int nCount = slideCounts[kSlideGroupN];
    UsedSlides& usedOwn = state.used[std::size_t(g)];
    UsedSlides& usedN = state.used[kSlideGroupN];

    SlideChoice choice;
    choice.group = u8(g);
    auto fromOwn = [&] {
        int s = drawFreeSlide(own, usedOwn, random);
        usedOwn.add(s);
        choice.group = u8(g);
        choice.index = u8(s);
    };
    auto fromN = [&] {
        int s = drawFreeSlide(nCount, usedN, random);
        usedN.add(s);
        choice.group = kSlideGroupN;
        choice.index = u8(s);
    };

    if (usedOwn.count < own) {
        if (usedN.count < nCount && random() % 2 == 1) fromN();
        else fromOwn();
    } else if (usedN.count < nCount) {
        fromN();
    } else if (own > 0) {
        // Both groups this orientation may use are spent while the other orientation's group is
        // not (so the lists were not emptied): start this orientation's slides over.
        usedOwn.count = 0;
        usedN.count = 0;
        fromOwn();
    } else if (nCount > 0) {
        usedN.count = 0;
        fromN();
    } else {
        // No slide at all for this orientation.
        choice.group = u8(g);
        choice.index = 0;
        choice.plain = true;
    }

    if (usedOwn.count >= own && usedN.count >= nCount) {
        usedOwn.count = 0;
        usedN.count = 0;
    }
    if (state.used[kSlideGroupH].count >= slideCounts[kSlideGroupH] &&
        state.used[kSlideGroupV].count >= slideCounts[kSlideGroupV] &&
        state.used[kSlideGroupN].count >= slideCounts[kSlideGroupN]) {
        for (UsedSlides& u : state.used) u.count = 0;
    }
    return choice;
}

void assignPhotos(SceneModel& model, ScreenRecord& screen, int orientation, AssignmentState& state,
                  const RandomSource& random) {
    const int wanted = std::min<int>(screen.photoCount, kMaxScreenPhotos);
    const int count = model.photoCount;
    const bool slideScreen = screen.slideScreen == 1;
    bool mainTaken = false;
    int j = 0;  // next slot
    int n = 0;  // regular picks
    while (j < wanted) {
        const int fresh = findFreshPhoto(model, orientation, state, random);
        if (fresh >= 0) {
            model.photos[std::size_t(fresh)].used = true;
            (orientation == kLandscape ? state.landscapeLeft : state.portraitLeft)--;
            if (slideScreen && !mainTaken) {
                screen.mainPhoto = u8(fresh);
                mainTaken = true;
                continue;
            }
            putPhoto(model, screen, j, fresh);
            screen.slideCount = u8(j + 1);
            ++n;
            ++j;
            continue;
        }
        // No fresh photo left: reuse one without taking it from later screens.
        bool placed = false;
        if (j < count) {
            for (int i = 0; i < kPhotoDraws && !placed; ++i) {
                const int p = static_cast<int>(random() % std::uint32_t(count));
                bool onScreen = false;
                for (int s = 0; s < j; ++s)
                    if (screen.slidePhotos[std::size_t(s)] == p) onScreen = true;
                if (!onScreen) {
                    putPhoto(model, screen, j, p);
                    placed = true;
                }
            }
        }
        if (!placed) {
            if (n > 0) copySlot(screen, static_cast<int>(random() % std::uint32_t(n)), j);
            else if (j > 0) copySlot(screen, static_cast<int>(random() % std::uint32_t(j)), j);
            else putPhoto(model, screen, j, 0);  // an album without photos: slot of photo 0, drawn as none
        }
        ++j;
    }
}

bool photosUsedUp(bool slideScreen, const AssignmentState& state) {
    const int keep = slideScreen ? 1 : 0;
    return state.landscapeLeft <= keep && state.portraitLeft <= keep;
}

Rect16 centredStage(int outputWidth, int outputHeight) {
    return Rect16{static_cast<std::int16_t>((outputWidth - 1024) / 2), static_cast<std::int16_t>((outputHeight - 768) / 2),
                  1024, 768};
}

void assignScreen(SceneModel& model, int screenIndex, const ScreenBuildParams& params, AssignmentState& state,
                  const RandomSource& random) {
    ScreenRecord& screen = model.screens[std::size_t(screenIndex)];
    if (screen.slideScreen != 1) screen.slideScreen = 0;
    const bool slideScreen = screen.slideScreen == 1;

    const int o = chooseOrientation(screenIndex, slideScreen, state.landscapeLeft, state.portraitLeft, model.slideCount);
    screen.orientation = u8(o);
    const SlideChoice choice = chooseSlide(o, model.slideCount, state, random);
    screen.slideGroup = choice.group;
    screen.slideIndex = choice.index;
    SlideRecord& slide = model.slides[choice.group][choice.index];
    if (choice.plain) {
        // Slot 0 of an empty group: nothing else reads it.
        slide = SlideRecord{};
        slide.framePos = params.stage;
    }

    assignPhotos(model, screen, o, state, random);

    if (slideScreen) {
        screen.frameCount = params.photoFrames + 310;
        // A plain slide has no background of its own: the screen keeps its BG.
        if (!choice.plain) screen.bg = slide.bg;
        screen.slideBg = screen.bg;
        screen.slideFramePos = slide.framePos;
        screen.slideFramePhotoNum = slide.framePhotoNum;
    }
}

void assignClosingScreen(ScreenRecord& screen) {
    screen.slideGroup = kSlideGroupEnd;
    screen.slideIndex = 0;
    screen.slideCount = 1;
}

}  // namespace kalimo
