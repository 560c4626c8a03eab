#pragma once
// The music worker: the only user of the audio device. It takes the MusicControl request every
// 50 ms, plays the playlist in order or at random without repeats, follows the position and the
// end of each song, and repeats the album's own song while it is active.

#include "core/Clock.h"
#include "saver/AudioService.h"
#include "saver/MusicControl.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kalimo {

// What a music worker needs. The control block and the quit flag are shared pointers because a
// replaced worker may still be stuck in a device call when everything else is torn down.
struct MusicWorkerSetup {
    std::shared_ptr<MusicControl> control;
    std::shared_ptr<const std::atomic<int>> quitFlag;
    std::filesystem::path albumSong;  // "TempAlbumMp3.mp3" in the program directory
    AudioFactory audio;
    Clock* clock = nullptr;  // ticks and sleeps; the steady clock when null
};

// Song choice, apart from the thread so that it can be checked on its own. Indices are into
// `playlist`; -1 means no song can be played. Paths in `missing` were found absent in this chain
// of attempts and are passed over.
using MusicRandom = std::minstd_rand;
int nextIndexInOrder(const std::vector<std::string>& playlist, const std::string& current,
                     const std::set<std::string>& missing = {});
int previousIndex(const std::vector<std::string>& playlist, const std::string& current);
// Random choice without repeats: clears `history` once h + h/10 >= n, then picks among the entries
// not yet played (uniformly, which is what drawing until an unplayed one comes up amounts to).
int nextIndexAtRandom(const std::vector<std::string>& playlist, std::vector<std::string>& history,
                      MusicRandom& random, const std::set<std::string>& missing = {});

class CMusicThread {
public:
    explicit CMusicThread(MusicWorkerSetup setup);
    // Ends the thread when it has stopped; a thread that does not stop (it was replaced while stuck
    // in the audio service) is left to finish on its own.
    ~CMusicThread();
    CMusicThread(const CMusicThread&) = delete;
    CMusicThread& operator=(const CMusicThread&) = delete;

    // False when the thread could not be created.
    bool start();
    std::uint64_t generation() const;
    // One turn of the worker's loop on the calling thread (instead of start()); false once it has
    // to leave. Tests drive the worker with it and a fake clock.
    bool turn();
    // Lets go of a worker that has been replaced, without waiting for it.
    void abandon();

    struct Worker;

private:
    std::shared_ptr<Worker> worker_;
    std::thread thread_;
};

// Owns the running music worker and replaces it when it stops beating (the watchdog).
class MusicWorkerHost {
public:
    explicit MusicWorkerHost(MusicWorkerSetup setup) : setup_(std::move(setup)) {}
    bool start();
    // Called every 500 ms while the settings page is open: a worker that has a command to follow
    // and has not beaten for 10 s is replaced, and the new one moves on to the next song.
    // True when it replaced the worker.
    bool watchdogTick(std::uint32_t nowMs = musicTickMs());
    const CMusicThread* musicWorker() const { return musicWorker_.get(); }

private:
    MusicWorkerSetup setup_;
    std::unique_ptr<CMusicThread> musicWorker_;
};

}  // namespace kalimo
