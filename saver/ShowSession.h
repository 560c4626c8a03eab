#pragma once
// One album show from the launcher's side, without its window: the engine made and loaded before
// the window opens, taken back from the render thread after it closed, then the music and the
// temporary files. The window (ui/SaverShow) drives it on the user-interface thread.

#include "core/AppContext.h"
#include "core/Settings.h"
#include "player/PlayerEngine.h"
#include "saver/MusicControl.h"
#include "saver/PlayerHolder.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace kalimo {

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
