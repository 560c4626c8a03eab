#pragma once
// The single application object: created before anything else, alive for the whole process,
// reached through app(). It holds what every role shares: the paths, the role asked for, copies
// of a few settings and process states, and the quit flag. What belongs to a show (its clip and
// start time) lives in the launcher's ShowSession, and each role owns its worker threads and joins
// them as it ends.
//
// Threads read these fields by polling; every flag and number that two threads touch is atomic.

#include "core/RoleDispatch.h"

#include <array>
#include <atomic>
#include <filesystem>
#include <string>

namespace kalimo {

struct AppContext {
    // --- Start-up: fixed values and paths ---
    std::filesystem::path programDir;   // executable's folder, or KALIMO_HOME
    std::string executableName;
    std::filesystem::path executablePath;
    std::string version = "1.0.0.1";
    std::string applicationName = "Kalimo";
    std::string webBase;                 // content site + "/SubPage/"; empty: no site (offline pages)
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
    std::atomic<bool> saverRunning{false};  // a screensaver show is on

    std::string themePath;            // CONFIG THEME_PATH, read by the main role

    // Output size chosen on the screensaver page; 0 until saved.
    std::atomic<int> outputWidth{0};
    std::atomic<int> outputHeight{0};
};

// The one AppContext of the process. It is never destroyed: a worker that had to be let go (a
// music worker stuck in the audio device, a download worker in a silent connection) may still
// read the quit flag while the process ends.
AppContext& app();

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
