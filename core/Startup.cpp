#include "core/Startup.h"

#include "core/FileIO.h"
#include "core/IniDocument.h"
#include "platform/FileLock.h"
#include "platform/RuntimeFolder.h"

#include <cstdio>
#include <vector>

namespace kalimo {
namespace fs = std::filesystem;

namespace {

// Removes a file or link; a directory of that name is left alone.
void removeFileOnly(const fs::path& file) {
    std::error_code ec;
    auto status = fs::symlink_status(file, ec);
    if (ec || !fs::exists(status) || fs::is_directory(status)) return;
    fs::remove(file, ec);
}

}  // namespace

const RoleRequest& commonStartup(AppContext& ctx, const StartupInput& in) {
    ctx.executablePath = in.executable;
    ctx.executableName = in.executable.filename().string();
    ctx.role = dispatchRole(in.commandLine);
    setPaths(ctx, programDirectoryFor(in.executable, in.kalimoHome));
    createDataDirectories(ctx);
    ctx.mainWidth = mainWidthFor(in.screenWidth);
    ctx.mainHeight = kMainHeight;
    return ctx.role;
}

void createDataDirectories(const AppContext& ctx) {
    if (!ctx.programDir.empty()) {
        // A user's data folder of an installed copy may not exist yet.
        std::error_code ec;
        fs::create_directories(ctx.programDir, ec);
    }
    for (const fs::path* dir : {&ctx.dataDir, &ctx.albumDir, &ctx.flashDir, &ctx.wallpaperDir,
                                &ctx.screenshotDir, &ctx.templateDir, &ctx.albumTemplateDir,
                                &ctx.themeDir, &ctx.themeWorkDir}) {
        std::error_code ec;
        fs::create_directory(*dir, ec);
    }
    if (ctx.executablePath.empty()) return;
    const fs::path shared = sharedDataDirFor(ctx.executablePath);
    if (!shared.empty() && ctx.programDir != ctx.executablePath.parent_path()) seedFromSharedData(shared, ctx.programDir);
}

int seedFromSharedData(const fs::path& shared, const fs::path& programDir) {
    const fs::path marker = programDir / ".kalimo-seeded";
    std::error_code ec;
    if (fs::exists(fs::symlink_status(marker, ec))) return 0;
    const fs::path from = shared / "Data";
    int copied = 0;
    for (fs::recursive_directory_iterator it(from, fs::directory_options::none, ec), end; !ec && it != end;
         it.increment(ec)) {
        // Only plain files and folders of our own package: never follow a link out of it.
        const auto status = it->symlink_status(ec);
        if (ec) break;
        const fs::path target = programDir / "Data" / it->path().lexically_relative(from);
        if (fs::is_directory(status)) {
            fs::create_directories(target, ec);
            ec.clear();
            continue;
        }
        if (!fs::is_regular_file(status) || fs::exists(fs::symlink_status(target, ec))) continue;
        const fs::path temporary = target.string() + ".tmp-seed";
        if (fs::copy_file(it->path(), temporary, fs::copy_options::overwrite_existing, ec)) {
            fs::rename(temporary, target, ec);
            if (ec) fs::remove(temporary, ec);
            else ++copied;
        }
        ec.clear();
    }
    std::error_code markEc;
    fs::create_directories(programDir, markEc);
    if (FILE* f = std::fopen(marker.c_str(), "wb")) std::fclose(f);
    return copied;
}

void deleteShowFiles(const AppContext& ctx) {
    for (const fs::path& file : {ctx.checkFile1, ctx.checkFile2, ctx.albumMusicFile,
                                 ctx.programDir / "ScreenSave.ini", ctx.programDir / "Photo.ini"})
        removeFileOnly(file);
}

void deleteClipFiles(const fs::path& programDir) {
    static constexpr std::string_view prefix = "biTmp__";
    std::vector<fs::path> doomed;
    std::error_code ec;
    for (fs::directory_iterator it(programDir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.size() >= prefix.size() && equalsNoCase(std::string_view(name).substr(0, prefix.size()), prefix))
            doomed.push_back(it->path());
    }
    for (const auto& file : doomed) removeFileOnly(file);
}

void clearDownloadQueue(ConfigStore& config) {
    config.update([](IniDocument& doc) {
        doc.remove("DownLoad", "FLAG");
        for (int n = 1; n <= 20; ++n) {
            std::string key = "DL_" + std::to_string(n);
            if (auto value = doc.get("DownLoad", key); value && !value->empty()) doc.remove("DownLoad", key);
        }
    });
}

std::string settingsFileProblem(const fs::path& configFile) {
    platform::FileReadStatus status;
    ConfigStore(configFile).load(&status);
    if (status.ok() || status.problem == platform::FileReadProblem::Missing) return {};
    return "无法读取设置文件 " + configFile.string() + "（" + status.reason() + "），本次使用默认设置运行，设置不会保存。";
}

MainRoleResult startMainRole(AppContext& ctx, const MainRoleHooks& hooks) {
    MainRoleResult result;
    // The guard comes first: a second copy must not delete the files the running one is using
    // (its album song, scene script and the results of an MP3 check).
    std::string why;
    const platform::InstanceGuard guard = hooks.acquireInstance ? hooks.acquireInstance(kMainMutex, &why)
                                                                : platform::acquireInstance(kMainMutex, &why);
    if (guard == platform::InstanceGuard::Held) {
        result.state = MainRoleStart::AlreadyRunning;
        return result;
    }
    // Running unguarded would let two copies delete each other's files: refuse, and say why.
    if (guard == platform::InstanceGuard::Unusable) {
        result.state = MainRoleStart::GuardFailed;
        result.error = why;
        return result;
    }
    deleteShowFiles(ctx);
    ctx.hideState = ctx.role.modeText.find("-Hide") != std::string::npos ? 1 : 0;
    // JPEG writing needs no start on this platform; the PlayerEngine holder comes with the player.

    ConfigStore config(ctx.configFile);
    ctx.themePath = config.readString("CONFIG", "THEME_PATH");

    if (hooks.startThreads) {
        std::string error = hooks.startThreads(ctx);
        if (!error.empty()) {
            result.state = MainRoleStart::ThreadFailed;
            result.error = std::move(error);
            return result;
        }
    }
    if (hooks.buildChecksumTable) hooks.buildChecksumTable(ctx);

    config.deleteKey("CONFIG", "AppFlatExitStatus");
    clearDownloadQueue(config);
    return result;
}

}  // namespace kalimo
