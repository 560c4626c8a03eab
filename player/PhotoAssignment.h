#pragma once
// Which slide and which photos every screen of an album shows. Screens are built one after the
// other, each consuming photos of one orientation, until the photos run out.
//
// Pure functions over the SceneModel and a random source: with a seeded source the same album
// always gets the same show.

#include "formats/SceneModel.h"
#include "formats/SceneScript.h"

#include <array>
#include <cstdint>

namespace kalimo {

inline constexpr int kLandscape = 0;
inline constexpr int kPortrait = 1;

// Slides of one group (H, V or N) already shown since the group was last emptied.
struct UsedSlides {
    std::array<std::uint8_t, kMaxSlidesPerGroup> index{};
    int count = 0;
    bool contains(int slide) const;
    void add(int slide);
};

// Working state of one album's assignment.
struct AssignmentState {
    int landscapeLeft = 0;              // fresh photos of scale 0
    int portraitLeft = 0;               // fresh photos of scale 1
    std::array<UsedSlides, 3> used{};   // H, V, N
    bool photoRandom = false;           // PHOTO_RAND: photos in random order, else in table order
};

// Counts the album's photos by orientation and clears their used flags.
AssignmentState startAssignment(SceneModel& model, bool photoRandom);

// Orientation of the photos screen k takes: alternating (even screens landscape) while both are
// left, else the one that is left; an orientation without any slide for it gives way to the other.
int chooseOrientation(int screenIndex, bool slideScreen, int landscapeLeft, int portraitLeft,
                      const std::array<std::uint8_t, 3>& slideCounts);

struct SlideChoice {
    std::uint8_t group = 0;   // kSlideGroupH/V/N
    std::uint8_t index = 0;
    // The template has no slide this screen can use: it gets a plain slide (no background, no
    // frame, the photo on the centred stage) in slot 0 of its orientation's empty group.
    bool plain = false;
};

// Chooses a slide for a screen of the given orientation, from its own group or the N group, never
// one shown since the groups were last emptied; updates the used lists.
SlideChoice chooseSlide(int orientation, const std::array<std::uint8_t, 3>& slideCounts, AssignmentState& state,
                        const RandomSource& random);

// Fills the screen's photo fields (mainPhoto on a slide screen, slidePhotos with their scale and
// crop, slideCount) from the fresh photos of `orientation`, marking them used. Slots the fresh
// photos cannot fill reuse other photos without taking them from later screens.
void assignPhotos(SceneModel& model, ScreenRecord& screen, int orientation, AssignmentState& state,
                  const RandomSource& random);

// True when the photos are used up after a screen: none left for a plain screen, at most one of
// each orientation for a slide screen (which needs two: the framed one and a slide).
bool photosUsedUp(bool slideScreen, const AssignmentState& state);

// The centred 1024×768 stage on the output.
Rect16 centredStage(int outputWidth, int outputHeight);

struct ScreenBuildParams {
    int photoFrames = 120;                // display length of one slide photo, in frames
    Rect16 stage{0, 0, 1024, 768};        // centredStage() of the output
};

// All of the above for screen k (not the closing screen): orientation, slide, photos, and on a
// slide screen the copies of the slide's background and frame and the screen's new length.
// SLIDE_SCREEN values other than 1 are taken (and stored) as 0, so that the engine and the end
// test agree on what the screen is.
void assignScreen(SceneModel& model, int screenIndex, const ScreenBuildParams& params, AssignmentState& state,
                  const RandomSource& random);

// The closing screen takes no photos; it shows the SLIDE_END slide.
void assignClosingScreen(ScreenRecord& screen);

}  // namespace kalimo
