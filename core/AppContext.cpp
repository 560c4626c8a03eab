#include "core/AppContext.h"

#include <unistd.h>

#include <cstdlib>

namespace kalimo {
namespace fs = std::filesystem;

AppContext& app() {
    static AppContext* context = new AppContext;  // deliberately never deleted
    return *context;
}

fs::path sharedDataDirFor(const fs::path& executable) {
    const fs::path bin = executable.parent_path();
    if (bin.filename() != "bin") return {};
    fs::path shared = bin.parent_path() / "share" / "kalimo";
    std::error_code ec;
    return fs::is_directory(shared, ec) ? shared : fs::path();
}

fs::path programDirectoryFor(const fs::path& executable, const char* kalimoHome) {
    return programDirectoryFor(executable, kalimoHome, std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

fs::path programDirectoryFor(const fs::path& executable, const char* kalimoHome, const char* xdgDataHome,
                             const char* home) {
    if (!(kalimoHome && *kalimoHome) && !executable.empty()) {
        // An installed copy sits beside read-only system files: settings, albums and screenshots
        // go to the user's data folder instead. A relative XDG_DATA_HOME is invalid and ignored.
        const fs::path exeDir = executable.parent_path();
        std::error_code ec;
        const bool installed = !sharedDataDirFor(executable).empty();
        const bool readOnly = fs::is_directory(exeDir, ec) && ::access(exeDir.c_str(), W_OK) != 0;
        if (installed || readOnly) {
            if (xdgDataHome && *xdgDataHome && fs::path(xdgDataHome).is_absolute())
                return (fs::path(xdgDataHome) / "kalimo").lexically_normal();
            if (home && *home) return (fs::path(home) / ".local" / "share" / "kalimo").lexically_normal();
        }
    }
    if (kalimoHome && *kalimoHome) {
        std::error_code ec;
        fs::path home = fs::absolute(fs::path(kalimoHome), ec).lexically_normal();
        if (ec) home = fs::path(kalimoHome).lexically_normal();
        if (home.has_relative_path() && !home.has_filename()) home = home.parent_path();  // "a/b/"
        return home;
    }
    // A build folder "Debug" is left out so that a debug build finds the data of the release.
    // Whole components only: a folder named "Debugger" is kept as it is.
    fs::path dir;
    for (const auto& part : executable.parent_path())
        if (part != "Debug") dir /= part;
    return dir;
}

void setPaths(AppContext& ctx, const fs::path& programDir) {
    ctx.programDir = programDir;
    ctx.configFile = programDir / "cfty.xl";
    ctx.clipStoreFile = programDir / "btfc.xl";
    ctx.playlistFile = programDir / "msc.xl";
    ctx.checkFile1 = programDir / "TmpCheck1.tmp";
    ctx.checkFile2 = programDir / "TmpCheck2.tmp";
    ctx.albumMusicFile = programDir / "TempAlbumMp3.mp3";
    ctx.dataDir = programDir / "Data";
    ctx.albumDir = ctx.dataDir / "屏保相册";
    ctx.flashDir = ctx.dataDir / "动画";
    ctx.wallpaperDir = ctx.dataDir / "墙纸";
    ctx.screenshotDir = ctx.dataDir / "截图";
    ctx.templateDir = ctx.dataDir / "模板";
    ctx.albumTemplateDir = ctx.dataDir / "相册模板";
    ctx.themeDir = ctx.dataDir / "主题";
    ctx.themeWorkDir = ctx.dataDir / "主题制作";
}

}  // namespace kalimo
