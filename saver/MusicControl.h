#pragma once
// The music command mailbox and the player's state for display, shared by the settings page, the
// screensaver launcher, the album loader, the music worker and the task worker. Numbers and flags
// are atomics; the strings and the playable list sit behind one small mutex and are handed out as
// copies, so a reader never sees half a path.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace kalimo {

enum class MusicCommand : int {
    Idle = -1,
    Stop = 0,
    Start = 1,
    Playing = 2,
    Pause = 3,
    Previous = 8,
    Next = 9,
    Paused = 13,
};

enum class PlayState : std::uint8_t { Stopped = 0, Playing = 2, Paused = 3 };

enum class CheckState : std::uint8_t { Idle = 0, Requested = 1, Running = 2 };

// Millisecond tick count of the music clocks (wraps after 49 days; compare by subtraction).
std::uint32_t musicTickMs();

class MusicControl {
public:
    // Callers (the settings page, the launcher, the render thread, the watchdog) ask the worker
    // through this one slot; the worker takes the latest request at its next turn. A request is
    // never overwritten by the worker, so a Stop sent while it is starting a song still stops it.
    void request(MusicCommand command) { requested_.store(command); }
    // The request waiting for the worker (Idle: none).
    MusicCommand pendingRequest() const { return requested_.load(); }
    // Worker side: takes the waiting request, leaving none (Idle).
    MusicCommand takeRequest() { return requested_.exchange(MusicCommand::Idle); }

    // What the worker is doing: Idle, Playing or Paused, and, for one turn, the request it acts on.
    // Written by the worker only.
    std::atomic<MusicCommand> state{MusicCommand::Idle};
    std::atomic<PlayState> playState{PlayState::Stopped};
    std::atomic<std::uint32_t> lengthMs{0};
    std::atomic<std::uint32_t> positionMs{0};
    std::atomic<std::int32_t> seekMs{-1};           // -1: no seek asked for
    std::atomic<bool> albumMusicActive{false};      // the album's own song plays instead of the list
    std::atomic<CheckState> checkState{CheckState::Idle};
    std::atomic<int> playlistUpdated{0};            // set by the task worker after it rewrote the list
    std::atomic<int> volume{500};                   // 0..1000
    std::atomic<std::uint32_t> heartbeat{0};        // tick of the music worker's last loop
    std::atomic<bool> mp3Available{true};
    // Copy of the MUSIC_RAND setting (random order), kept here by whoever loads the settings.
    std::atomic<bool> randomOrder{false};

    // Bumped whenever a music worker is started; a worker whose number is no longer current has
    // been replaced and must leave the device and this mailbox alone.
    std::atomic<std::uint64_t> workerGeneration{0};
    // Counters for watchers that follow a whole list (the terminal player, tests).
    std::atomic<std::uint32_t> songsStarted{0};
    std::atomic<std::uint32_t> songsFinished{0};

    std::string currentSong() const;
    void setCurrentSong(std::string path);
    std::string title() const;
    std::string artist() const;
    void setTitleAndArtist(std::string title, std::string artist);

    // The playable songs in playlist order; rebuilt as a whole by the settings page.
    std::vector<std::string> playlist() const;
    void setPlaylist(std::vector<std::string> songs);

private:
    std::atomic<MusicCommand> requested_{MusicCommand::Idle};
    mutable std::mutex mutex_;
    std::string currentSong_;
    std::string title_;
    std::string artist_;
    std::vector<std::string> playlist_;
};

}  // namespace kalimo
