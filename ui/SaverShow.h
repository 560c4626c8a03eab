#pragma once
// One screensaver show once the file is chosen: an album in the player window (its session in
// saver/ShowSession) or a Flash movie in the Flash screensaver window, with the music before and
// after and the temporary files cleaned up.

#include "core/AppContext.h"
#include "saver/FlashControl.h"
#include "saver/MusicControl.h"
#include "saver/PlayerHolder.h"
#include "saver/ShowSession.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace kalimo {

class Display;
class PlayerWindow;

// Makes the display that paints frames into `window`; `framePainted` is called on the window's
// thread for each frame that reached the screen. Null when it cannot be made.
using WindowDisplayFactory =
    std::function<std::unique_ptr<Display>(QWidget* window, std::function<void()> framePainted)>;

struct ShowOptions {
    AppContext* context = nullptr;               // required; paths come from its program directory
    PlayerHolder* holder = nullptr;              // required for albums
    ShowSession* showSession = nullptr;          // required: the clip fields and the clip history
    std::shared_ptr<MusicControl> music;         // may be null: no music
    std::filesystem::path file;                  // the album (.sc_) or movie (.swf)
    int outputWidth = 1366;
    int outputHeight = 768;
    WindowDisplayFactory makeDisplay;            // required for albums (the show fails without)
    FlashControlFactory makeControl;             // empty: no Flash player (plain album window, no movie)
    std::function<void()> syntheticClick;        // may be empty
    bool hideCursor = true;
    // The album on every screen (true) or on the main one (false); unset: ALL_SCREENS of the settings.
    std::optional<bool> allScreens;
    // Scripted runs: the show ends as if a key was pressed once this many frames were drawn, or
    // this many ms after the first frame (a movie: after the window opened). 0: never.
    std::uint64_t endAfterFrames = 0;
    std::int64_t endAfterMs = 0;
    // The window's clock (playerClockMs when empty); tests may hold it still. It must not run ahead
    // of the render thread's.
    std::function<std::int64_t()> windowClock;
    // Called on the user-interface thread with the window once it exists (tests drive it).
    std::function<void(PlayerWindow&)> onWindow;
    // Called on the user-interface thread as soon as the show's window has closed, before the engine
    // is taken down and the music stopped (the lock after a show comes first).
    std::function<void()> onClosed;
    // How long the launcher waits for the render thread to give the engine back.
    int releaseWaitMs = 10000;
};

// Plays an album full screen and returns when the show is over and the engine is released. A
// render thread (CLoadThread) must be running on the holder.
ShowReport runAlbumShow(const ShowOptions& options);

// Plays a movie as the Flash screensaver. error is set when there is no Flash player.
ShowReport runFlashShow(const ShowOptions& options);

// "预 览" of the screensaver page: plays `file` (a movie when `flash`) at the page's output size
// with `saverRunning` set meanwhile; `holdPage(true)` before and `holdPage(false)` after.
ShowReport runPreviewShow(ShowOptions options, bool flash, const std::function<void(bool)>& holdPage);

}  // namespace kalimo
