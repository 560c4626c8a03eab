#include "core/AppContext.h"

namespace kalimo {
namespace fs = std::filesystem;

AppContext& app() {
    static AppContext* context = new AppContext;  // deliberately never deleted
    return *context;
}

fs::path programDirectoryFor(const fs::path& executable, const char* kalimoHome) {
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
