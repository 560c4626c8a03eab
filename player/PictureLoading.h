#pragma once
// Album loading, second step (render thread): decodes the template's backgrounds, animations and
// frame pictures and the album's photos into the engine's surface pool, cleans their key colours
// and builds the gradient masks. It reports how it went; the host moves the show's stage.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace kalimo {

class PlayerEngine;
class Surface;
struct Rect;

struct PictureLoadOptions {
    std::filesystem::path albumPath;
    std::filesystem::path appDir;                     // where the template author's override lives
    // The pauses that keep the loading text responsive (30 ms at the start, 10 ms after each
    // picture). Empty: no pauses (tests, reference renders).
    std::function<void(int ms)> sleep;
    // Cleared when the show is ended while loading; nullptr: never.
    const std::atomic<bool>* saverRunning = nullptr;
    // Also paints the screen effects' particle sheet (loadParticleSheet), so that the host need not
    // paint it before loading starts.
    bool particleSheet = false;
    // Decodes on helper threads (one per core, at most two) at ordinary priority, with the sheet
    // and the gradient masks beside the pictures, while the calling thread only waits for them:
    // the window's thread keeps its share without pauses adding up. Without it the calling thread
    // does everything in order, pausing after each picture.
    bool helperThreads = false;
};

// Runs the step on the engine's pool (created by initDisplay). True when every picture was
// decoded; false otherwise (an unreadable or damaged album, a picture that cannot be decoded, no
// pool, or the show ended meanwhile), with the pool released and a reason in *error.
bool loadPictures(PlayerEngine& engine, const PictureLoadOptions& options, std::string* error = nullptr);

// Why a picture item of an album (background, animation, frame, photo) cannot be shown, or nothing
// when it decodes: a JPEG through its last row, any other picture through the image reader, with
// the show's size limits. A tool that vouches for an album checks its pictures with this.
std::optional<std::string> pictureItemProblem(std::span<const std::uint8_t> bytes);

// Key cleaning of 5-6-5 pixels, so that the colour keys cut cleanly through JPEG noise.
// Animation pictures: near-white becomes exact white.
void cleanAnimationKeys(Surface& surface);
// Frame pictures (those with mask 0 or 3): near-black becomes black, near-white white.
void cleanFrameKeys(Surface& surface);
// The same within `area` only.
void cleanAnimationKeys(Surface& surface, const Rect& area);
void cleanFrameKeys(Surface& surface, const Rect& area);

}  // namespace kalimo
