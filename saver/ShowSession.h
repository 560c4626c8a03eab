#pragma once
// The show-time state a launch shares with the show window and the render thread (ShowSession),
// and one album show from the launcher's side, without its window (AlbumShowSession): the engine
// made and loaded before the window opens, taken back from the render thread after it closed,
// then the music and the temporary files. The window (ui/SaverShow) drives it on the
// user-interface thread.

#include "core/AppContext.h"
#include "core/Settings.h"
#include "player/PlayerEngine.h"
#include "saver/ClipStore.h"
#include "saver/MusicControl.h"
#include "saver/PlayerHolder.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace kalimo {

// A text that one thread writes while another reads it: always handed out as a whole copy.
class SharedText {
public:
    std::string get() const {
        std::lock_guard lock(mutex_);
        return text_;
    }
    void set(std::string text) {
        std::lock_guard lock(mutex_);
        text_ = std::move(text);
    }

private:
    mutable std::mutex mutex_;
    std::string text_;
};

// What the shows of one launcher share with their window and the render thread. The launcher
// (the role's screensaver runtime, or a tool command) owns it for as long as its render thread
// runs; each show overwrites the clip fields and the start time as it starts. The clip history is
// carried from show to show, so that the clips take turns for as long as the program runs.
struct ShowSession {
    std::atomic<std::int64_t> playbackStart{0};  // ms (player clock) of the player window's start step
    std::atomic<std::uint8_t> clipState{0};      // 0 no clip store, 1 a clip is ready, 2 no usable clip
    std::atomic<std::int32_t> clipDuration{0};   // ms the chosen clip shows; 0 when there is none
    SharedText clipLink;                         // link of the chosen clip (UTF-8); empty when none
    SharedText clipPath;                         // its temporary file
    // Which clip was chosen last and which were shown. Only the user-interface thread chooses
    // clips, for the album player and the Flash screensaver alike.
    ClipHistory clipHistory;
};

struct ShowReport {
    bool shown = false;                // a window was shown
    std::uint8_t lastStage = 0;        // the stage when the window closed
    std::uint64_t framesDrawn = 0;
    std::uint64_t framesPainted = 0;   // frames that reached the screen
    std::int64_t launchToFirstFrameMs = -1;
    std::int64_t playedMs = 0;         // first to last frame
    bool released = false;             // the render thread gave the engine back (stage 0)
    std::string error;
};

// Settings the music worker takes from the configuration: the playable songs of the playlist, the
// order and the volume.
void loadMusicSettings(const AppContext& context, MusicControl& music);

// After every show: the music the user asked to end, and the temporary files.
void afterShow(AppContext& context, MusicControl* music, const Settings& settings);

class AlbumShowSession {
public:
    struct Setup {
        AppContext* context = nullptr;          // required
        PlayerHolder* holder = nullptr;         // required; a render thread (CLoadThread) runs on it
        std::shared_ptr<MusicControl> music;    // may be null
        std::filesystem::path file;             // the album (.sc_)
        int outputWidth = 1366;
        int outputHeight = 768;
        int releaseWaitMs = 10000;              // how long to wait for the render thread
    };
    explicit AlbumShowSession(Setup setup);

    const Settings& settings() const { return settings_; }
    std::int64_t launchedMs() const { return launchedMs_; }

    // Before the window: an earlier show's engine is taken down, this one's made and the album
    // loaded (report.error tells why not); the show is marked running.
    void prepare();
    // From the window, once it is up: opens the engine's display and loads the particle sheet.
    // 0, or a negative status.
    int initDisplay(const DisplayFactory& makeDisplay);
    void releaseSurfaces();
    // Whether a scripted run should end now: enough frames or time, or a show that cannot play.
    bool scriptedEndDue(std::uint64_t endAfterFrames, std::int64_t endAfterMs) const;
    // After the window closed: loading stops, the render thread takes the engine down (or, when
    // it does not answer in time, it goes here) — before the window the display paints in goes.
    void windowClosed();
    // The figures of the show, the music and the temporary files; call once, last.
    ShowReport finish(std::uint64_t framesPainted);

    ShowReport& report() { return report_; }

private:
    Setup setup_;
    Settings settings_;
    std::int64_t launchedMs_ = 0;
    ShowReport report_;
};

}  // namespace kalimo
