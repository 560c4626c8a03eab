#pragma once
// Plays an album headless, without a window or sound, and hands the composed frames to a sink:
// for template authors checking their work, and for reference renders that must come out the
// same on every run.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kalimo {

class Surface;

struct RenderOptions {
    std::filesystem::path albumPath;
    // Where "ScreenSave_Test.ini" (and its background) are looked for; nothing is written there.
    std::filesystem::path programDir;
    int width = 1024;                   // 1024×768, 1366×768 or 1280×800
    int height = 768;
    int firstFrame = 1;                 // frame 1 is the first one drawn
    int lastFrame = 600;
    int step = 1;                       // every step-th frame from firstFrame on
    // Settings of a fresh configuration unless given.
    int screenEffect = 0;               // SCREEN_EFFECT
    bool hardwareEffects = false;       // ALPHA_EFFECT
    int photoTimeIndex = 3;             // P_TIME: a slide photo shows (index + 1) seconds
    bool photoRandom = false;           // PHOTO_RAND
    // 0 = the transitions the album lists; 1–16 = every transition (screen to slides, slide to
    // slide, photo card entries) uses this one effect.
    int transitionEffect = 0;
    // With a seed every random choice comes from it and background builds advance by a fixed
    // amount of work per frame instead of by wall-clock time: the frames are the same on every
    // run. Without one the show is seeded from the clock and paced like the player.
    std::optional<std::uint32_t> seed;
    // Record the CPU time of every drawFrame and buildStep (benchmarks).
    bool timeFrames = false;
    // Stop when the show starts again after its last (or closing) screen, before lastFrame: the
    // frame that would begin the second round is not drawn into the output.
    bool untilShowEnds = false;
};

struct RenderResult {
    bool ok = false;
    std::string error;                  // when !ok
    int framesDrawn = 0;
    int framesWritten = 0;
    bool showEnded = false;             // with untilShowEnds: the show came round to its start
    // With timeFrames: this thread's CPU milliseconds of each frame's drawFrame and buildStep.
    std::vector<double> drawMs, buildMs;
};

// Receives every selected frame (number from 1); returns false (with a reason) to stop.
using FrameSink = std::function<bool(int frame, const Surface& image, std::string& error)>;

// The SCREEN_SIZE index the engine cuts backgrounds for at an output size.
int screenSizeIndexFor(int width, int height);

RenderResult renderShow(const RenderOptions& options, const FrameSink& sink);

// A 5-6-5 surface as a PNG file, written atomically.
bool writePng(const Surface& image, const std::filesystem::path& file, std::string* error = nullptr);

// A 64-bit hash of a frame's visible pixels (row gaps left out), and the running hash of a
// sequence of frames: equal sequences give equal digests on every run and machine.
std::uint64_t frameHash(const Surface& image);
std::uint64_t chainHash(std::uint64_t digest, std::uint64_t frame);

// "frame_000001.png" for frame 1.
std::string frameFileName(int frame);

}  // namespace kalimo
