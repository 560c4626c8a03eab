#pragma once
// The engine of one album show: turns the SceneModel into frames. The host creates it after
// loading the scene script, calls initDisplay when the player window opens, then drawFrame once
// per frame and buildStep after each frame on the render thread.
//
// Time is counted in drawn frames. Given the same model, settings, seed and a fixed amount of
// build work per step (EngineOptions::columnsPerBuildStep), a show draws the same frames on every
// run and every machine.

#include "formats/SceneModel.h"
#include "player/Particle.h"
#include "player/PlayerStage.h"
#include "player/SurfacePool.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace kalimo {

class Display;
class Surface;
struct Rect;

// "No frame": a stopped screen layer, no slide sequence.
inline constexpr std::uint32_t kNoFrame = 0xFFFFFFFFu;

// What the host tells the engine. The flags are set by the window's thread while the render
// thread draws, so they are atomic; everything else is set before the show starts.
struct PlayerSettings {
    int outputWidth = 1024;         // W×H of the output
    int outputHeight = 768;
    int sceneOffsetX = 0;           // where the 1024×768 stage lies on the output
    int sceneOffsetY = 0;
    int screenSize = 0;             // SCREEN_SIZE index; 1 cuts backgrounds at (0,16), else (43,0)
    bool hardwareEffects = false;   // ALPHA_EFFECT: alpha paths, 3D_RUN cartoons, particle alpha
    int screenEffect = 0;           // SCREEN_EFFECT
    int photoFrames = 120;          // display time of one slide page in frames

    ShowStage stage;                // moved by the hosts, read by the engine
    std::atomic<bool> pauseFlag{false};
    std::atomic<bool> screenshotRequest{false};

    // Saves the finished frame (the host passes its screenshot writer); empty = no screenshots.
    std::function<void(Surface& frame, Surface& scratch)> saveScreenshot;
};

struct EngineOptions {
    // Columns of soft-mask or page blending per buildStep; 0 = work until buildBudgetMs have passed
    // since the current frame began (the interactive player). Fixed work makes runs repeatable.
    int columnsPerBuildStep = 0;
    int buildBudgetMs = 14;
    std::function<std::int64_t()> clockMs;   // empty = steady clock
    std::uint32_t seed = 1;                  // the show's random numbers all come from this
};

// Creates the display for a W×H output (the player window's, or an offscreen one); nullptr when
// it cannot be created.
using DisplayFactory = std::function<std::unique_ptr<Display>(int width, int height)>;

// Runtime state of a cartoon (screen or slide).
struct CartoonState {
    std::uint8_t segment = 0;       // path segment, LOOP direction or FLOAT wait counter
    std::uint8_t waitReload = 0;
    std::uint32_t stepCount = 0;    // incremented before use: the first moving frame uses 1
    std::int16_t x = 0, y = 0;
    std::int16_t originX = 0, originY = 0;   // FLOAT origin
    std::int16_t floatAngle = 0;             // FLOAT angle, changed by bounces
    std::int8_t cacheSlot = -1;              // animation cache surface, -1 = not cached
};

// Runtime state of one phase (front or reverse) of a photo card.
struct CardState {
    std::uint8_t segment = 0;
    std::uint8_t waitCount = 0;
    std::uint8_t waitReload = 0;
    std::uint8_t bounceMark = 0;    // FLOAT mode at start; 1 after a horizontal, 3 after a vertical bounce
    std::uint32_t stepCount = 0;
    std::int16_t x = 0, y = 0;
    std::int16_t originX = 0, originY = 0;
    std::int16_t outW = 0, outH = 0;         // rotated card size; 0 = not rotated
    std::int16_t w = 0, h = 0;               // card size as built
    Quad floatParam{};                       // FLOAT with its bounced angle
    Quad floatRange{};                       // FLOAT_RANGE with its redrawn offsets
    bool built = false;                      // the card surface holds this slot's picture
};

struct AnimationCacheList {
    std::array<std::uint8_t, SurfacePool::kCacheSlots> pictures{};   // animation numbers cached
    std::uint8_t count = 0;
};

// The three shuffled global transition lists: 0 screen↔slides, 1 slide→slide, 2 card entries.
struct TransitionLists {
    std::array<TransList, 3> lists{};
    std::array<std::uint8_t, 3> length{};
    std::array<std::uint8_t, 3> cursor{};
};

// One queued background build: a card's soft mask (kind 2) or a slide page (kind 3).
struct BuildRequest {
    std::uint8_t target = 0;        // card slot, or slide page index 0–2
    bool reverse = false;           // card: the reverse card
    std::uint8_t background = 0;    // background number (cards)
    std::uint8_t frame = 0;         // frame picture number (slide pages)
    std::uint8_t photo = 0;         // photo index (slide pages)
    Rect16 window;                  // card start rectangle / page window
    Rect16 crop;                    // photo crop (slide pages)
    std::uint8_t orientation = 0;
    std::uint8_t maskKind = 0;
    std::uint8_t alpha = 100;       // percent
};

enum BuildStatus : std::uint8_t { kBuildNew = 0, kBuildRunning = 1, kBuildNext = 2, kBuildFinished = 3 };
enum BuildKind : std::uint8_t { kBuildNone = 0, kBuildCardMasks = 2, kBuildSlidePages = 3 };

struct RequestBlock {
    static constexpr int kCapacity = 3;
    std::uint8_t batchKind = kBuildNone;
    std::uint8_t status = kBuildNew;
    std::uint32_t progress = 0;     // columns done of the current request
    std::uint8_t count = 0;
    std::uint8_t current = 0;
    bool stagingLocked = false;
    std::array<BuildRequest, kCapacity> requests{};
    // Geometry of the request being built (fixed when it starts).
    int buildWidth = 0, buildHeight = 0;
};

struct EngineState {
    std::uint8_t currentScreen = 0;
    std::uint32_t screenFrame = kNoFrame;
    std::uint32_t slideFrame = kNoFrame;
    std::uint8_t composeMode = 0;   // 0 screen, 1 screen→slides, 2 slides, 3 slides→next screen
    std::uint32_t globalFrame = 0;
    std::uint8_t slideCounter = 0;
    std::uint8_t firstPagesRequested = 0;
    std::uint32_t slideLength = 0;  // L of the current slide sequence
    std::uint8_t slideScreen = 0;   // screen whose slide sequence is playing

    AnimationCacheList screenCache, slideCache;
    std::array<CartoonState, kMaxCartoons> cartoons{};
    std::array<CartoonState, kMaxCartoons> slideCartoons{};
    // Slide cartoons placed by the last slide step: target and source rectangles.
    std::array<std::uint8_t, kMaxCartoons> slideVisible{};
    std::array<Rect16, kMaxCartoons> slideTargets{}, slideSources{};
    std::array<CardState, kMaxSmallPhotos> front{}, reverse{};
    TransitionLists transitions;
    RequestBlock build;
    Rect16 finalSource, finalTarget;            // final step to the back buffer
    ParticleFlight particles;                   // the screen effect
};

// A screen's start made ahead: its animation cache, its caption and its cards, built while no
// screen shows those surfaces, for the start frame to take over instead of building them then.
struct ScreenStartAhead {
    int screen = -1;                // the screen it was made for; -1 = nothing made
    bool cacheFilled = false;
    bool captionDrawn = false;      // also set when the screen has no caption
    int cardsBuilt = 0;             // slots 0 … cardsBuilt-1
    bool cardPhotos = false;        // slot cardsBuilt has its photos, not yet its shape and turn
    AnimationCacheList cache;
    std::array<std::int8_t, kMaxCartoons> cacheSlots{};
    std::array<CardState, kMaxSmallPhotos> front{}, reverse{};
};

class PlayerEngine {
public:
    PlayerEngine(SceneModel& model, PlayerSettings& settings, EngineOptions options = {});
    ~PlayerEngine();
    PlayerEngine(const PlayerEngine&) = delete;
    PlayerEngine& operator=(const PlayerEngine&) = delete;

    // Destroys an earlier display and surfaces, creates the display and then the surface pool.
    // 0 on success, 1 when the display cannot be created (nothing is created; every later drawing
    // finds no surface), or the negative status of the first surface that failed.
    int initDisplay(const DisplayFactory& makeDisplay);
    // After album loading: compose mode 0, particles, shuffled transition lists, final rectangles.
    void prepareScenes();
    // Starts screen k (the caller has set currentScreen to k).
    void startScreen(int k);
    // One frame; returns the status of presenting it when that failed, else 0.
    int drawFrame();
    // Unlocks and destroys every surface and releases the display.
    void releaseSurfaces();
    // Advances the queued background builds by one slice (render thread, after each frame). With
    // none queued, it makes a piece of the next screen's start ahead once the slides cover the
    // screen layer.
    void buildStep();
    // Build work is queued or waits to be completed: buildStep has something to do.
    bool buildPending() const;
    // Makes the whole start of the first screen ahead, after the pictures are loaded and before
    // the first frame, so that the first frame only takes it over (the caption's first use of
    // its fonts alone takes longer than a frame).
    void prepareFirstScreen();
    // Queues the soft mask of a card (at most 3 per batch; later ones are dropped).
    void requestCardMask(int background, const Rect16& cardRect, int slot, bool reverse, int maskKind, int alpha);
    // Creates (if missing) and builds the three gradient masks; the render thread calls it while
    // loading pictures. 0 or the failing status.
    int buildGradientMasks();
    // The surfaces the first screen draws into (the pool's and the display's back buffer), to be
    // warmed (Surface::warm) while the pictures load.
    std::vector<Surface*> surfacesToWarm() const;
    // How many bytes from its start of a surface of the lists above ever get written: the whole
    // surface, but of an animation cache only the rows the album's animation pictures can fill
    // (known once they are decoded; before that the whole picture height), of a card the rows
    // the script's cards in that slot can fill.
    std::size_t bytesToWarm(const Surface& surface) const;
    bool isAnimationCache(const Surface& surface) const;
    // Warms at most `maxBytes` more of the surfaces that only the slides need; the render thread
    // calls it after each frame, so that they are ready long before the first slide. False once
    // everything is warm.
    bool warmStep(std::size_t maxBytes);
    // Slide surfaces are still to be warmed: warmStep has something to do.
    bool warmPending() const { return pool_.created() && warmSurface_ < toWarm_.size(); }
    // What the player warms after each frame: about a millisecond's work on a slow machine.
    static constexpr std::size_t kWarmSliceBytes = 512 * 1024;

    SceneModel& model() { return model_; }
    const SceneModel& model() const { return model_; }
    PlayerSettings& settings() { return settings_; }
    const PlayerSettings& settings() const { return settings_; }
    const EngineOptions& options() const { return options_; }
    EngineState& state() { return state_; }
    const EngineState& state() const { return state_; }
    SurfacePool& pool() { return pool_; }
    Display* display() { return display_.get(); }
    std::mt19937& random() { return random_; }
    std::uint32_t nextRandom() { return std::uint32_t(random_()); }
    int width() const { return settings_.outputWidth; }
    int height() const { return settings_.outputHeight; }

    // The next frame draws the screen page whole before anything reads it.
    bool screenPageDrawnNext() const;

    // The part of a 1366×800 background (or frame) picture that covers the output.
    Rect backgroundCut() const;
    // The screen shown after screen k.
    int nextScreen(int k) const;
    // Milliseconds on the engine's clock.
    std::int64_t nowMs() const;

private:
    void drawScreenLayer();
    void prepareScreenStart(const ScreenRecord& screen);
    void buildRequestSlice();
    std::vector<Surface*> slideSurfacesToWarm() const;
    // The screen whose start may be made ahead now, or -1.
    int startAheadTarget() const;
    // Makes one piece of screen k's start ahead; false when all of it is made.
    bool startAheadStep(int k);
    // Screen k's start is made ahead whole.
    bool startAheadMade(int k) const;
    int cardRowsUsed(int slot, bool reverse) const;

    SceneModel& model_;
    PlayerSettings& settings_;
    EngineOptions options_;
    EngineState state_;
    SurfacePool pool_;
    std::unique_ptr<Display> display_;
    std::mt19937 random_;
    std::int64_t frameStartMs_ = 0;
    std::vector<Surface*> toWarm_;      // slide surfaces still to warm, filled by initDisplay
    std::size_t warmSurface_ = 0, warmOffset_ = 0;
    ScreenStartAhead ahead_;
};

}  // namespace kalimo
