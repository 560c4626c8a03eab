#pragma once
// The single application object: created before anything else, alive for the whole process,
// reached through app(). Other subsystems add the fields they own below their own heading.
//
// Threads share these fields by polling; every flag, stage and number that two threads touch is
// atomic, and shared strings and lists get a small mutex next to them.

#include "core/RoleDispatch.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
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

// One worker thread of a role: its thread object and id. The process ends without joining them.
struct ThreadRecord {
    std::thread thread;
    std::thread::id id;
};

struct AppContext {
    // --- Start-up: fixed values and paths ---
    std::filesystem::path programDir;   // executable's folder, or KALIMO_HOME
    std::string executableName;
    std::filesystem::path executablePath;
    std::string version = "1.0.0.1";
    std::string applicationName = "Kalimo";
    std::string webBase;                 // site address + "/SubPage/"
    // Page names appended to webBase by the main window.
    std::array<std::string, 8> pageNames{"MainList.htm", "ScreenSave.htm", "Theme.htm",
                                         "WallPaper.htm", "Navigate.htm", "AppFlat.htm",
                                         "KalimoChannel.htm", "FunChannel.htm"};

    std::filesystem::path configFile;      // "cfty.xl"
    std::filesystem::path clipStoreFile;   // "btfc.xl"
    std::filesystem::path playlistFile;    // "msc.xl"
    std::filesystem::path checkFile1;      // "TmpCheck1.tmp"
    std::filesystem::path checkFile2;      // "TmpCheck2.tmp"
    std::filesystem::path albumMusicFile;  // "TempAlbumMp3.mp3"

    // Data directories, all under programDir/"Data".
    std::filesystem::path dataDir;           // "Data"
    std::filesystem::path albumDir;          // "Data/屏保相册": album screensavers (.sc_)
    std::filesystem::path flashDir;          // "Data/动画": Flash screensavers (.swf)
    std::filesystem::path wallpaperDir;      // "Data/墙纸"
    std::filesystem::path screenshotDir;     // "Data/截图"
    std::filesystem::path templateDir;       // "Data/模板"
    std::filesystem::path albumTemplateDir;  // "Data/相册模板" (.ef_)
    std::filesystem::path themeDir;          // "Data/主题"
    std::filesystem::path themeWorkDir;      // "Data/主题制作"

    int mainWidth = 1024;
    int mainHeight = 680;

    RoleRequest role;                 // what the command line asked for
    std::atomic<int> hideState{0};    // 1: hidden start (autostart entry)
    std::atomic<int> quitFlag{0};     // set to 1 once, by Exit
    std::atomic<bool> mainVisible{false};
    std::atomic<bool> saverRunning{false};

    std::string themePath;            // CONFIG THEME_PATH, read by the main role

    // --- Album player: the current show and its clip ---
    // The player stage, pause and screenshot flags live with the engine's settings (the player
    // holder); these are the fields the window, the render thread and the launcher share besides.
    std::atomic<std::int64_t> playbackStart{0};  // ms (player clock) of the player window's start step
    std::atomic<int> outputWidth{0};             // size chosen on the screensaver page; 0 until saved
    std::atomic<int> outputHeight{0};
    std::atomic<std::uint8_t> clipState{0};      // 0 no clip store, 1 a clip is ready, 2 no usable clip
    std::atomic<std::int32_t> clipDuration{0};   // ms the chosen clip shows; 0 when there is none
    SharedText clipLink;                         // link of the chosen clip (UTF-8); empty when none
    SharedText clipPath;                         // its temporary file
    // Which clip was chosen last (1-based, 0 before the first) and which were shown since the
    // program started. Only the user-interface thread chooses clips.
    int clipIndex = 0;
    std::array<bool, 20> clipShown{};

    // Workers: main role 0 music, 1 load, 2 task; download role 0..4; check role 0.
    std::array<ThreadRecord, 5> threads;
};

// The one AppContext of the process. It is never destroyed: worker threads may still poll it
// while the process ends.
AppContext& app();

// Site address the web base is made from; KALIMO_WEB_SITE replaces it (tests point it at
// 127.0.0.1).
inline constexpr const char* kDefaultWebSite = "https://www.kalimo.example";

// Program directory: KALIMO_HOME when set and not empty; else, for an installed copy (see
// sharedDataDirFor) or an executable whose folder cannot be written, the user's data folder
// ($XDG_DATA_HOME/kalimo, default ~/.local/share/kalimo); else the executable's folder with every
// path component "Debug" left out. The two-argument form reads XDG_DATA_HOME and HOME itself.
std::filesystem::path programDirectoryFor(const std::filesystem::path& executable,
                                          const char* kalimoHome);
std::filesystem::path programDirectoryFor(const std::filesystem::path& executable, const char* kalimoHome,
                                          const char* xdgDataHome, const char* home);

// The shared material of an installed copy, <prefix>/share/kalimo beside <prefix>/bin/kalimo;
// empty when the executable is not laid out that way (a build folder).
std::filesystem::path sharedDataDirFor(const std::filesystem::path& executable);

// Fills the fixed values and every path of the context from the program directory.
void setPaths(AppContext& ctx, const std::filesystem::path& programDir);

// Main window size for a screen of the given width.
inline int mainWidthFor(int screenWidth) { return screenWidth > 1024 ? 1060 : 1024; }
inline constexpr int kMainHeight = 680;

}  // namespace kalimo
