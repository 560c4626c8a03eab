// kalimo-tool flash: plays a Flash movie as the screensaver does, checks the Flash player, reads
// movie headers.
#include "ToolCommand.h"

#include "core/FileIO.h"
#include "platform/SwfHeader.h"
#include "platform/web/FlashView.h"
#include "saver/ClipStore.h"
#include "saver/FlashProbe.h"
#include "saver/FlashSaverWindow.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace kalimo::tool {
namespace {

std::unique_ptr<QApplication> makeApplication() {
    static int argc = 1;
    static char name[] = "kalimo-tool";
    static char* argv[] = {name, nullptr};
    web::prepareWebEngineBeforeApplication();
    return std::make_unique<QApplication>(argc, argv);
}

int info(const std::string& file) {
    auto result = readSwfHeaderFile(file);
    if (!result.header) {
        std::fprintf(stderr, "kalimo-tool: %s: %s\n", file.c_str(), result.error.c_str());
        return 1;
    }
    const SwfHeader& h = *result.header;
    std::printf("%s: %s, version %d, %u bytes, %d x %d, %.2f frames/s, %u frames\n", file.c_str(),
                h.compression == 'C' ? "zlib" : "plain", h.version, h.fileLength, h.widthPx(), h.heightPx(),
                h.frameRate(), h.frameCount);
    return 0;
}

// A plain test movie: a coloured stage with a block in the middle.
int make(const std::vector<std::string>& args) {
    SimpleSwf movie;
    movie.frames = 24;
    movie.background = 0x204080;
    for (std::size_t i = 2; i + 1 < args.size(); i += 2) {
        const std::string& option = args[i];
        const std::string& value = args[i + 1];
        if (option == "--frames") {
            movie.frames = static_cast<std::uint16_t>(std::clamp(std::atoi(value.c_str()), 1, 65535));
        } else if (option == "--rate") {
            movie.frameRate = std::atof(value.c_str());
        } else if (option == "--size" && std::sscanf(value.c_str(), "%dx%d", &movie.width, &movie.height) == 2) {
        } else if (option == "--color") {
            movie.background = static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 16));
        } else {
            return fail("unknown option " + option);
        }
    }
    if (args.size() % 2 != 0) return fail("option without a value");
    if (movie.width < 1 || movie.height < 1 || movie.width > 8000 || movie.height > 8000) return fail("bad --size");
    movie.rectColor = ~movie.background & 0xFFFFFF;
    movie.rect = {movie.width / 4, movie.height / 4, movie.width / 2, movie.height / 2};
    if (!writeFileAtomic(args[1], buildSimpleSwf(movie))) return fail("cannot write " + args[1]);
    return info(args[1]);
}

int probe() {
    auto app = makeApplication();
    if (web::findRuffleDirectory().empty()) {
        std::printf("no Flash player: ruffle/ruffle.js is not beside the executable (scripts/install-ruffle)\n");
        return 1;
    }
    const bool available = probeFlashAndWait(web::flashViewFactory());
    std::printf("%s\n", available ? "Flash player available" : "Flash player present but the probe movie did not load");
    return available ? 0 : 1;
}

int play(const std::vector<std::string>& args) {
    FlashSaverOptions options;
    options.movieFile = std::filesystem::absolute(args[1]);
    std::string home;
    for (std::size_t i = 2; i < args.size(); ++i) {
        if (args[i] == "--scale" && i + 1 < args.size()) {
            options.playScale = std::atoi(args[++i].c_str());
        } else if (args[i] == "--home" && i + 1 < args.size()) {
            home = args[++i];
        } else if (args[i] == "--no-foreground-watch") {
            options.watchForeground = false;
        } else {
            return fail("unknown option " + args[i]);
        }
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(options.movieFile, ec)) return fail("no such movie " + args[1]);
    auto app = makeApplication();
    // Without --home there is no clip store: a scratch folder takes the temporary clips.
    QTemporaryDir scratch;
    options.programDir = home.empty() ? std::filesystem::path(scratch.path().toStdString()) : std::filesystem::path(home);
    static ClipHistory history;
    options.clipHistory = &history;
    options.makeControl = web::flashViewFactory();
    if (!runFlashSaver(options)) {
        std::fprintf(stderr, "kalimo-tool: no Flash player: ruffle/ruffle.js is not beside the executable\n");
        return 1;
    }
    return 0;
}

int flashCommand(const std::vector<std::string>& args) {
    if (args.size() >= 2 && args[0] == "play") return play(args);
    if (args.size() == 2 && args[0] == "info") return info(args[1]);
    if (args.size() >= 2 && args[0] == "make") return make(args);
    if (args.size() == 1 && args[0] == "probe") return probe();
    return fail("usage: kalimo-tool flash play FILE.swf [--scale 0|1] [--home DIR] [--no-foreground-watch] | "
                "flash info FILE.swf | flash make OUT.swf [--frames N] [--rate FPS] [--size WxH] [--color RRGGBB] | "
                "flash probe");
}

}  // namespace

KALIMO_TOOL_COMMAND("flash",
                    "flash play FILE.swf [--scale 0|1] [--home DIR] [--no-foreground-watch]  -- play a movie as "
                    "the Flash screensaver, full screen, until a key or click (--scale 0: two thirds of the "
                    "screen; --home: program folder whose clip store \"btfc.xl\" gives the clip) | flash info "
                    "FILE.swf  -- header of a movie | flash make OUT.swf [--frames N] [--rate FPS] [--size WxH] [--color RRGGBB]  "
                    "-- write a test movie | flash probe  -- is the Flash player usable",
                    flashCommand);

}  // namespace kalimo::tool
