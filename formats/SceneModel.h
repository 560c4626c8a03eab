#pragma once
// The loaded album as the player uses it: the scene script's screens, slides, sprites and frames,
// the photos of the crop table, and which photos and slide each screen shows.
//
// Plain records with fixed capacities: a show allocates nothing, and no number read from a file
// can index past an array (the reader clamps every count to the capacity below). A SceneModel is
// about 470 KB: keep it in long-lived or heap storage, not in a local variable.

#include <array>
#include <cstdint>
#include <string>

namespace kalimo {

// Capacities.
inline constexpr int kMaxAlbumPhotos = 50;      // photos of one album (crop table COUNT)
inline constexpr int kMaxScreens = 20;          // SCREEN_1 … SCREEN_20
inline constexpr int kClosingScreen = 19;       // index of SCREEN_20, the closing screen
inline constexpr int kSlideGroups = 4;          // H, V, N and the closing slide
inline constexpr int kMaxSlidesPerGroup = 10;
inline constexpr int kMaxCartoons = 20;         // per screen and per slide
inline constexpr int kMaxSmallPhotos = 20;      // small photo slots of one screen
inline constexpr int kMaxScreenPhotos = 20;     // photos one screen takes (PHOTO_COUNT)
inline constexpr int kMaxFrames = 50;           // [FRAME] entries
inline constexpr int kMaxTransOverlays = 30;    // TRANS_FRAME_1 … TRANS_FRAME_30 of a screen
inline constexpr int kMaxCaptionLines = 20;     // CONTENTS_1 … CONTENTS_20
inline constexpr int kTransListLength = 30;     // transition effect lists
inline constexpr int kFrameListLength = 50;     // SLIDE_x_FRAME_LIST_n
inline constexpr int kFrameListsPerGroup = 3;
inline constexpr int kPathPoints = 10;          // points of a path, steps of an alpha path

// Slide groups.
inline constexpr int kSlideGroupH = 0;          // landscape photos
inline constexpr int kSlideGroupV = 1;          // portrait photos
inline constexpr int kSlideGroupN = 2;          // either
inline constexpr int kSlideGroupEnd = 3;        // SLIDE_END, slot 0

// Default end frame of an element: in practice "to the end of the screen".
inline constexpr std::int32_t kDefaultEndFrame = 60000;

struct Rect16 {
    std::int16_t x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect16&) const = default;
};

// One point of a motion path: position and velocity in tenths of a pixel per frame.
struct PathPoint {
    std::int16_t x = 0, y = 0, vx = 0, vy = 0;
    bool operator==(const PathPoint&) const = default;
};

// One step of an alpha path: over frames start … end (relative to the element's start frame) the
// alpha runs from startAlpha by `step` per frame up to / down to `limit`. A step of 0 ends the path.
struct AlphaStep {
    std::int16_t step = 0, start = 0, end = 0, startAlpha = 0, limit = 0;
    bool operator==(const AlphaStep&) const = default;
};

// Four numbers taken as written: FLOAT {distance, mode, angle, speed}, FLOAT_RANGE, ROTATE_ANGLE.
using Quad = std::array<std::int16_t, 4>;

using PathPoints = std::array<PathPoint, kPathPoints>;
using AlphaPath = std::array<AlphaStep, kPathPoints>;
using TransList = std::array<std::uint8_t, kTransListLength>;

// Frame numbers (start/end frames, screen lengths) are held in 32 bits: the default end 60000 and
// FRAME_HEAD_ADD shifts must compare as the numbers written, not as wrapped 16-bit values.

struct FrameEntry {                 // [FRAME] n
    Rect16 size;                    // n_SIZE: the part of frame picture n that is used
    std::uint8_t mask = 0;          // n_MASK
    Rect16 maskPos;                 // n_MASK_POS, scene offset added
};

struct CartoonRecord {              // CARTOON_n and its sub-keys
    std::uint8_t image = 0;         // animation picture number; 0 = no cartoon (nothing else read)
    std::uint8_t run3d = 0;         // 3D_RUN
    std::uint8_t foreground = 1;    // FOREGROUP: 0 under the photos, 1 over them
    Rect16 pos;                     // first sprite cell in the sheet
    std::int32_t startFrame = 0;    // FRAME_HEAD_ADD added on screens
    std::int32_t endFrame = kDefaultEndFrame;
    std::int16_t frameCount = 1;    // sprite cells; at least 1 for an enabled cartoon
    std::uint8_t rate = 1;          // frames per cell; at least 1
    std::uint8_t row = 1;           // cells per sheet row; at least 1
    Quad floatParam{};              // FLOAT, not randomised for cartoons
    std::int16_t floatStart = 0;    // floatParam[2] as loaded (bounces change floatParam[2])
    PathPoints path{};              // scene offset added
    AlphaPath alphaPath{};
    std::uint8_t loop = 0;
};

struct SlideRecord {                // SLIDE_H_n, SLIDE_V_n, SLIDE_N_n, SLIDE_END
    TransList transEffect{};
    std::uint8_t transEffectLen = 0;
    std::uint8_t bg = 0;
    std::uint8_t frame = 0;         // photo-frame number (frame list 1 … 3)
    std::uint8_t flash = 0;
    Rect16 framePos;                // scene offset added; w or h 0 = the centred 1024×768 stage
    std::uint8_t framePhotoNum = 0;
    std::array<CartoonRecord, kMaxCartoons> cartoons{};
};

struct SmallPhotoRecord {           // keys "n_…" of a screen section, n = slot 1 … SMALL_COUNT
    std::uint8_t selNum = 1;        // 1-based position among the screen's chosen photos (1 … 20)
    std::uint8_t frame = 0;         // frame shape number
    std::uint8_t frameMask = 0;
    Rect16 frameMaskPos;
    std::uint8_t frameParamA = 0;   // FRAME_PARAM field 1 (line width)
    std::uint8_t frameParamB = 0;   // FRAME_PARAM field 2
    std::uint32_t frameColour = 0;  // FRAME_PARAM fields 3–5: red + green·256 + blue·65536
    Rect16 size;
    std::int32_t startFrame = 0;    // FRAME_HEAD_ADD added
    std::int32_t endFrame = kDefaultEndFrame;
    Quad floatParam{};              // first number 1 is replaced by a random 20 … 119 at load
    Quad floatRange{};              // third number drawn at load (see the reader)
    PathPoints path{};              // scene offset added
    AlphaPath alphaPath{};
    std::int16_t floatStart = 0;    // floatParam[2] as loaded
    std::uint8_t trans = 0;
    Quad rotateAngle{};
    std::uint8_t mask = 0;
    std::uint8_t maskAlphaValue = 100;
    std::uint8_t reverse = 0;       // 1 = the reverse set below was read
    std::int32_t reverseStartFrame = 0;
    std::int32_t reverseEndFrame = kDefaultEndFrame;
    Quad reverseFloat{};
    Quad reverseFloatRange{};       // fourth number drawn at load
    PathPoints reversePath{};
    AlphaPath reverseAlphaPath{};
    std::int16_t reverseFloatStart = 0;
    std::uint8_t reverseTrans = 0;
    Quad reverseRotateAngle{};
};

struct CaptionLine {                // CONTENTS_n of the crop table
    std::string faceName;           // UTF-8, at most 31 bytes in the stored code page
    std::uint8_t height = 0;        // pixels
    std::int16_t weight = 0;        // 400 normal, 700 bold
    std::uint8_t italic = 0, underline = 0, strikeOut = 0;
    std::uint8_t effect = 0;        // 0 none, 1 raised, 2 embossed, 3 shadow, 4 engraved
    std::uint8_t lineSpacing = 0;   // tenths
    std::int32_t colour = 0;        // red + green·256 + blue·65536
    std::string text;               // UTF-8, at most 255 characters, "\r\n" for line breaks
};

struct PhotoEntry {                 // photo n-1 of the album = crop table entry n
    std::uint8_t scale = 0;         // 0 landscape 1024×768, otherwise portrait 576×768
    Rect16 src;                     // crop rectangle in photo pixels
    bool used = false;              // working flag of the photo assignment
};

struct ScreenRecord {               // SCREEN_n
    TransList transEffect{};
    std::uint8_t transEffectLen = 0;
    std::uint8_t transCursor = 0;   // playback state
    std::uint8_t bg = 0;
    std::int32_t bgStartFrame = 0;
    std::int32_t frameCount = 0;    // FRAME_COUNT + FRAME_TAIL_ADD (slide screens: set at loading)
    std::uint8_t photoCount = 0;    // PHOTO_COUNT, at most kMaxScreenPhotos
    std::uint8_t smallCount = 0;    // SMALL_COUNT, at most kMaxSmallPhotos
    std::int16_t frameHeadAdd = 0;
    std::int16_t frameTailAdd = 0;
    std::uint8_t slideScreen = 0;   // 1 = slide screen
    std::array<std::uint8_t, kMaxTransOverlays> transFrames{};  // decoration frame picture numbers
    std::array<Rect16, kMaxTransOverlays> transPos{};            // source rectangles
    std::array<Rect16, kMaxTransOverlays> transDisplay{};        // targets, scene offset added
    std::uint8_t content = 0;       // non-zero = the screen shows a caption
    Rect16 contentDisplay;          // scene offset added
    std::int32_t contentStartFrame = 0;  // FRAME_HEAD_ADD added
    std::int32_t contentEndFrame = kDefaultEndFrame;
    std::uint8_t contentRate = 1;   // rows revealed per frame; 0 = all at once
    CaptionLine caption;            // filled at loading from the crop table
    std::array<CartoonRecord, kMaxCartoons> cartoons{};
    std::array<SmallPhotoRecord, kMaxSmallPhotos> smallPhotos{};

    // Filled by album loading: the slide and photos this screen shows.
    std::uint8_t orientation = 0;   // 0 landscape photos, 1 portrait photos
    std::uint8_t slideGroup = 0;    // kSlideGroupH/V/N/End
    std::uint8_t slideIndex = 0;    // 0-based within the group
    std::uint8_t mainPhoto = 0;     // photo in the slide frame of a slide screen (0-based)
    std::array<std::uint8_t, kMaxScreenPhotos> slidePhotos{};   // chosen photos (0-based), pick order
    std::array<std::uint8_t, kMaxScreenPhotos> slidePhotoScale{};
    std::array<Rect16, kMaxScreenPhotos> slidePhotoSrc{};
    std::uint8_t slideCount = 0;    // number of regular picks
    std::uint8_t slideBg = 0;       // slide screens: copies from the chosen slide
    Rect16 slideFramePos;
    std::uint8_t slideFramePhotoNum = 0;
};

// A list of frame numbers for the slides of one group, with the position the slides have reached.
struct FrameList {
    std::array<std::uint8_t, kFrameListLength> entries{};
    std::uint8_t length = 0;        // leading non-zero entries
    std::uint8_t cursor = 0;
};

struct SceneModel {
    std::uint8_t photoCount = 0;    // at most kMaxAlbumPhotos
    std::uint8_t bgCount = 0;
    std::uint8_t frameCount = 0;    // at most kMaxFrames
    std::uint8_t animationCount = 0;
    std::uint8_t screenCount = 0;   // at most kMaxScreens; lowered by loading to the screens built
    std::uint8_t endScreenFlag = 0; // 1 = the show ends with SCREEN_20
    std::array<std::uint8_t, 3> slideCount{};  // H, V, N, at most kMaxSlidesPerGroup each
    TransList transEffectScreen{};
    std::uint8_t transEffectScreenLen = 0;
    TransList transEffectScreenSlider{};
    std::uint8_t transEffectScreenSliderLen = 0;
    TransList transEffectSlider{};
    std::uint8_t transEffectSliderLen = 0;
    std::array<std::array<FrameList, kFrameListsPerGroup>, 3> slideFrameLists{};  // [group H/V/N][list 1…3]
    Rect16 spriteSize;              // [SPRITE] 1_SIZE
    std::array<FrameEntry, kMaxFrames> frames{};
    std::array<std::array<SlideRecord, kMaxSlidesPerGroup>, kSlideGroups> slides{};
    std::array<ScreenRecord, kMaxScreens> screens{};
    std::array<PhotoEntry, kMaxAlbumPhotos> photos{};
};

}  // namespace kalimo
