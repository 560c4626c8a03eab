// kalimo-tool play: plays an album or a Flash movie full screen as the screensaver launch does,
// with the music of the configuration, and reports the frame rate it reached.
#include "ToolApplication.h"
#include "ToolArgs.h"
#include "ToolCommand.h"
#include "ToolStatus.h"

#include "core/AppContext.h"
#include "core/Startup.h"
#include "platform/ExecutablePath.h"
#include "platform/audio/SdlMpg123Audio.h"
#include "platform/qt/QtDisplay.h"
#include "platform/web/WebModule.h"
#include "saver/ShowWorkers.h"
#include "ui/PlayerWindow.h"
#include "ui/SaverShow.h"
#include "app/web/WebModule.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace kalimo::tool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "play FILE.sc_|FILE.swf [--size WxH] [--frames N] [--seconds S] [--plain] [--stats] [--screens all|main] "
    "[--shots DIR]  -- play an "
    "album or a Flash movie full screen as the screensaver does (music, clip store and folders of "
    "KALIMO_HOME or of the program), until a key or click; --size is the album's output size "
    "(default 1366x768); --frames / --seconds end the show after N frames drawn / S seconds of "
    "playing; --plain leaves the Flash player out (no clip); --stats adds the CPU use; --screens "
    "plays an album on every screen or on the main one only (default: ALL_SCREENS of the settings); "
    "--shots saves a picture of each screen as DIR/screen-N.png once 90 frames were drawn. Prints "
    "the frame rate reached";

std::string lowerExtension(const fs::path& file) {
    std::string ext = file.extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// CPU time (user + system, clock ticks) of the process, or of one of its threads.
long long cpuTicks(int tid = 0) {
    const std::string path = tid ? "/proc/self/task/" + std::to_string(tid) + "/stat" : std::string("/proc/self/stat");
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto paren = text.rfind(')');
    if (paren == std::string::npos) return -1;
    std::istringstream fields(text.substr(paren + 2));
    std::string field;
    long long utime = 0, stime = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::atoll(field.c_str());
        if (i == 15) stime = std::atoll(field.c_str());
    }
    return utime + stime;
}

// A picture of each screen as the user sees it, DIR/screen-N.png in the order the windowing system
// lists the screens. Empty on success, else what failed.
std::string saveScreenShots(const fs::path& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) return "cannot make the folder " + dir.string();
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QImage image = screens[i]->grabWindow(0).toImage();
        const fs::path file = dir / ("screen-" + std::to_string(i) + ".png");
        const fs::path part = dir / ("screen-" + std::to_string(i) + ".png.part");
        if (image.isNull() || !image.save(QString::fromStdString(part.string()), "PNG")) {
            fs::remove(part, ec);
            return "cannot save " + file.string();
        }
        fs::rename(part, file, ec);
        if (ec) return "cannot save " + file.string();
        const QRect g = screens[i]->geometry();
        std::printf("screen %lld (%dx%d at %d,%d): %s\n", static_cast<long long>(i), g.width(), g.height(), g.x(),
                    g.y(), file.string().c_str());
    }
    return {};
}

int playCommand(const std::vector<std::string>& args) {
    ToolArgs a(args, kUsage, {{"--plain", "--stats"}, {"--size", "--frames", "--seconds", "--screens", "--shots"}});
    ShowOptions options;
    long long width = options.outputWidth, height = options.outputHeight, seconds = 0;
    a.pair("--size", 'x', 640, 4096, 480, 4096, width, height);
    a.number("--frames", 1, LLONG_MAX, options.endAfterFrames);
    a.number("--seconds", 1, 86400, seconds);
    a.wordCount(1, 1);
    if (const auto screens = a.text("--screens")) {
        if (*screens == "all" || *screens == "main") options.allScreens = *screens == "all";
        else a.reject("--screens takes all or main");
    }
    const fs::path shots = a.text("--shots").value_or(std::string());
    if (!a) return a.fail();
    options.outputWidth = int(width);
    options.outputHeight = int(height);
    if (seconds > 0) options.endAfterMs = seconds * 1000;
    const bool plain = a.has("--plain"), stats = a.has("--stats");
    fs::path file = a.word(0);
    std::error_code ec;
    file = fs::absolute(file, ec);
    const std::string ext = lowerExtension(file);
    if (ext != ".sc_" && ext != ".swf") return wrongUse("play needs an album (.sc_) or a Flash movie (.swf)");
    if (!fs::is_regular_file(file, ec)) {
        const bool missing = !fs::exists(fs::symlink_status(file, ec));
        return fail((missing ? "no such file " : "not a regular file: ") + file.string());
    }

    AppContext& ctx = prepareProgramContext();
    // The Flash player sits beside the program; without it the web engine is never loaded.
    const bool flashWanted = !plain && !web::findRuffleDirectory().empty();
    const auto qt = makeQtApplication(flashWanted ? QtKind::WidgetsAndWeb : QtKind::Widgets);

    // The command's workers; they are stopped and joined when it returns.
    ShowWorkers workers(ctx);
    MusicRuntime& music = workers.music;
    loadMusicSettings(ctx, *music.control);
    if (!workers.startMusicWorker(&platform::makeSystemAudio)) return fail("建立线程错误4！");
    if (!workers.startLoadThread()) return fail("建立线程错误1！");
    const CLoadThread& loader = *workers.loader();

    options.context = &ctx;
    options.holder = &workers.holder;
    options.showSession = &workers.show;
    options.music = music.control;
    options.file = file;
    options.makeDisplay = &makeWindowDisplay;
    if (flashWanted) options.makeControl = webmodule::flashViewFactory();

    long long processAtFirst = -1, threadAtFirst = -1;
    QTimer sampler;
    bool shot = false;
    std::string shotProblem;
    if (stats || !shots.empty()) {
        options.onWindow = [&](PlayerWindow&) {
            sampler.callOnTimeout([&] {
                const std::uint64_t drawn = workers.holder.framesDrawn.load();
                if (stats && processAtFirst < 0 && drawn > 0) {
                    processAtFirst = cpuTicks();
                    threadAtFirst = cpuTicks(loader.threadId());
                }
                if (!shots.empty() && !shot && drawn >= 90) {
                    shot = true;
                    shotProblem = saveScreenShots(shots);
                }
            });
            sampler.start(5);
        };
    }

    const bool album = ext == ".sc_";
    const ShowReport report = album ? runAlbumShow(options) : runFlashShow(options);
    sampler.stop();
    const long long processAtEnd = cpuTicks();
    const long long threadAtEnd = cpuTicks(loader.threadId());

    // The process ends with the show: the music with it, and nothing left in the program folder.
    music.control->albumMusicActive = false;
    music.control->request(MusicCommand::Stop);
    for (int i = 0; i < 100 && music.control->playState.load() != PlayState::Stopped; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ctx.quitFlag = 1;
    workers.stop();
    deleteTemporaryFiles(ctx);

    if (!report.shown) {
        std::fprintf(stderr, "kalimo-tool: %s: %s\n", file.string().c_str(), report.error.c_str());
        return 1;
    }
    if (!shots.empty() && (!shot || !shotProblem.empty())) {
        std::fprintf(stderr, "kalimo-tool: no pictures of the screens: %s\n",
                     shot ? shotProblem.c_str() : "the show ended before 90 frames were drawn");
        return 1;
    }
    const bool scripted = options.endAfterFrames > 0 || options.endAfterMs > 0;
    if (album && report.framesDrawn == 0 && (report.lastStage == kStageFailed || scripted)) {
        std::fprintf(stderr, "kalimo-tool: %s: the show did not play%s%s\n", file.string().c_str(),
                     report.error.empty() ? "" : ": ", report.error.c_str());
        return 1;
    }
    if (album) {
        const double seconds = double(report.playedMs) / 1000.0;
        const double drawn = seconds > 0 && report.framesDrawn > 1 ? double(report.framesDrawn - 1) / seconds : 0;
        const double shown = seconds > 0 ? double(report.framesPainted) / seconds : 0;
        std::printf("%llu frames drawn, %llu shown in %.2f s: %.1f fps drawn, %.1f fps shown; first frame %lld ms "
                    "after launch\n",
                    static_cast<unsigned long long>(report.framesDrawn),
                    static_cast<unsigned long long>(report.framesPainted), seconds, drawn, shown,
                    static_cast<long long>(report.launchToFirstFrameMs));
        if (stats && processAtFirst >= 0 && seconds > 0) {
            const double tick = double(sysconf(_SC_CLK_TCK));
            std::printf("cpu while playing: render thread %.1f %%, process %.1f %% (of one core)\n",
                        100.0 * double(threadAtEnd - threadAtFirst) / tick / seconds,
                        100.0 * double(processAtEnd - processAtFirst) / tick / seconds);
        }
        if (!report.released) std::printf("warning: the render thread did not release the engine in time\n");
    }
    return 0;
}

}  // namespace

KALIMO_TOOL_COMMAND("play", kUsage, playCommand);

}  // namespace kalimo::tool
