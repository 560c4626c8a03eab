#pragma once
// Whether a song can be played, tried in a separate process of the same executable (the
// -MusicCheck role), so that a file on which decoding hangs or crashes cannot hurt the program that
// asks. The two sides talk through an INI exchange file in the program directory: section "CHECK",
// key "Check_Flag": "0" asked, "1" the check process is up and trying the song, "2" playback
// started, "3" it did not.

#include "core/Process.h"
#include "saver/AudioService.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kalimo {

inline constexpr char kCheckFile1[] = "TmpCheck1.tmp";  // album songs (album maker, loader)
inline constexpr char kCheckFile2[] = "TmpCheck2.tmp";  // the playlist check
inline constexpr char kCheckSection[] = "CHECK";
inline constexpr char kCheckKey[] = "Check_Flag";
inline constexpr int kPlaylistCheck = 2;

// "TmpCheck2.tmp" for check number 2, else "TmpCheck1.tmp".
std::filesystem::path checkFileFor(const std::filesystem::path& programDir, int checkNumber);

// The command-line argument of the check process: ",-MusicCheck,PATH,N". Commas of the path travel
// as '*' (the role turns them back).
std::string musicCheckArgument(const std::string& songPath, int checkNumber);

struct SongCheckRequest {
    std::filesystem::path programDir;
    Process* process = nullptr;  // starts the check role of our own executable
    int checkNumber = kPlaylistCheck;
    // How long the song may take to start playing, counted from the check process's "1": on a
    // loaded machine the process itself may take longer than that to come up, and a good song must
    // not be marked unplayable for good because of it.
    std::chrono::milliseconds limit{3000};
    // How long the check process may take to come up and say "1".
    std::chrono::milliseconds startLimit{20000};
};

// Requester side: starts the check process (Process::startSelf) and polls the exchange file
// every 20 ms. A missing file, a process that cannot start, crashes, does not come up within
// startLimit or does not answer within the limit all mean "not playable". A check process that
// outlives the limit by far is killed.
bool checkSongPlayable(const std::filesystem::path& song, const SongCheckRequest& request);

// Worker of the check process: opens the song and starts playing it, away from the window's loop
// so that a hanging decoder cannot stop the time-out.
class CMusicCheckThread {
public:
    enum State : int { Waiting = 0, Requested = 1, Running = 2, Started = 3, Failed = 4 };

    explicit CMusicCheckThread(AudioFactory audio);
    ~CMusicCheckThread();
    CMusicCheckThread(const CMusicCheckThread&) = delete;
    CMusicCheckThread& operator=(const CMusicCheckThread&) = delete;

    bool start();
    void request(const std::string& path);  // hands over the path and sets the state to Requested
    int state() const;
    std::uint32_t startTick() const;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

// The check process's window. It is never seen, so it is a headless loop rather than a widget: every
// 10 ms it looks at the worker and ends when the worker has answered or 3000 ms have passed,
// writing the answer first.
class CheckWindow {
public:
    CheckWindow(CMusicCheckThread& worker, std::filesystem::path programDir, std::string mp3Path, int checkNumber);
    int exec();  // the process exit status

private:
    CMusicCheckThread& worker_;
    std::filesystem::path programDir_;
    std::string mp3Path_;
    int checkNumber_;
};

// The -MusicCheck role: checks one song on the audio service `audio` makes and writes the answer
// into the exchange file of the check number. Returns the process exit status.
int runMusicCheckRole(const std::filesystem::path& programDir, const std::string& mp3Path, int checkNumber,
                      AudioFactory audio);

}  // namespace kalimo
