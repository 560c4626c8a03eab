#pragma once
// What a screensaver launch does, decided from the settings and the file list before anything is
// shown: the channel window, an album or Flash show of a chosen file, a retry, or nothing (then
// only the lock the user asked for). Pure, so that every case is a row of a table.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kalimo {

// The Flash player probe: not answered yet, or its answer.
enum class FlashState { Unknown, Available, Missing };

// The screensaver page's list "屏保文件:": entries "无", "随机", then file names without extension.
struct SaverFileList {
    std::vector<std::string> entries;
    int current = 0;  // index of the selected entry
    std::string currentText() const {
        return current >= 0 && std::size_t(current) < entries.size() ? entries[std::size_t(current)] : std::string();
    }
};

inline constexpr const char* kNoFileEntry = "无";
inline constexpr const char* kRandomFileEntry = "随机";

enum class LaunchAction {
    Ignore,         // a show is on or a launch is under way: a second one would share its engine
    RestartIdle,    // the workstation is locked: nothing, the idle clock starts again
    Retry,          // Flash type while the probe has not answered: try again on the next tick
    NothingToShow,  // no file, missing file or no Flash player: only the lock when asked
    Channel,        // start the channel window (always, whatever the file list says)
    Album,
    Flash,
};

struct LaunchInput {
    int saverType = 0;  // SaverType
    FlashState flash = FlashState::Unknown;
    SaverFileList files;
    std::filesystem::path albumDir;
    std::filesystem::path flashDir;
    std::function<bool(const std::filesystem::path&)> fileExists;
    std::uint32_t random = 0;  // a pseudo-random number for "随机"
    bool saverRunning = false;
    bool launchUnderWay = false;
    bool sessionLocked = false;
};

struct LaunchDecision {
    LaunchAction action = LaunchAction::NothingToShow;
    std::filesystem::path file;  // Album / Flash: the chosen file
    std::string reason;          // why nothing is shown (for the state and the log)
};

LaunchDecision decideLaunch(const LaunchInput& in);

// The file behind a list entry: "<album dir>/<name>.sc_" or "<Flash dir>/<name>.swf". Empty when
// the name could leave its folder.
std::filesystem::path saverFilePath(int saverType, const std::filesystem::path& albumDir,
                                    const std::filesystem::path& flashDir, const std::string& name);

// The preview button's checks, in order; the message to show, or empty when the preview may go.
std::string previewProblem(int saverType, FlashState flash, const SaverFileList& files,
                           const std::filesystem::path& albumDir, const std::filesystem::path& flashDir,
                           const std::function<bool(const std::filesystem::path&)>& fileExists);

// The music for a Flash or channel show: Stop when MUSIC is off, else Start unless it is playing.
enum class ShowMusic { Nothing, Stop, Start };
inline ShowMusic musicForShow(bool musicOn, bool playing) {
    if (!musicOn) return ShowMusic::Stop;
    return playing ? ShowMusic::Nothing : ShowMusic::Start;
}

// LOCK_COMMAND: program and arguments separated by blanks; double quotes keep blanks inside one
// argument and a backslash takes the next character as it is. Never given to a shell. Empty when
// the text has no program or an unclosed quote.
std::vector<std::string> splitCommandArguments(const std::string& text);

}  // namespace kalimo
