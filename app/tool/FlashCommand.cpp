// kalimo-tool flash: plays a Flash movie as the screensaver does, checks the Flash player, reads
// movie headers.
#include "ToolApplication.h"
#include "ToolArgs.h"
#include "ToolCommand.h"

#include "core/FileIO.h"
#include "platform/SwfHeader.h"
#include "platform/web/WebModule.h"
#include "saver/ClipStore.h"
#include "ui/FlashProbe.h"
#include "ui/FlashSaverWindow.h"
#include "app/web/WebModule.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace kalimo::tool {
namespace {

constexpr const char* kUsage =
    "flash play FILE.swf [--scale 0|1] [--home DIR] [--no-foreground-watch]  -- play a movie as "
    "the Flash screensaver, full screen, until a key or click (--scale 0: two thirds of the "
    "screen; --home: program folder whose clip store \"btfc.xl\" gives the clip) | flash info "
    "FILE.swf  -- header of a movie | flash make OUT.swf [--frames N] [--rate FPS] [--size WxH] [--color RRGGBB] "
    "[--numbered]  -- write a test movie (--numbered: each frame one colour whose red is the frame number) | "
    "flash probe  -- is the Flash player usable";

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
    ToolArgs a(args, kUsage, {{"--numbered"}, {"--frames", "--rate", "--size", "--color"}});
    SimpleSwf movie;
    movie.frames = 24;
    movie.background = 0x204080;
    long long width = movie.width, height = movie.height;
    a.number("--frames", 1, 65535, movie.frames);
    // The header keeps the rate in 8.8 fixed point.
    a.decimal("--rate", 0.01, 255.0, movie.frameRate);
    a.pair("--size", 'x', 1, 8000, 1, 8000, width, height);
    if (const auto color = a.text("--color")) {
        const bool hex = color->size() == 6 && color->find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
        if (hex) movie.background = static_cast<std::uint32_t>(std::strtoul(color->c_str(), nullptr, 16));
        else a.reject("--color must be six hexadecimal digits RRGGBB");
    }
    a.wordCount(2, 2);
    if (!a) return a.fail();
    movie.width = int(width);
    movie.height = int(height);
    movie.rectColor = ~movie.background & 0xFFFFFF;
    movie.rect = {movie.width / 4, movie.height / 4, movie.width / 2, movie.height / 2};
    if (a.has("--numbered"))
        for (std::uint32_t f = 1; f <= movie.frames; ++f) movie.frameColors.push_back((std::min<std::uint32_t>(f, 255) << 16) | 0x80C0);
    if (!writeFileAtomic(a.word(1), buildSimpleSwf(movie))) return fail("cannot write " + a.word(1));
    return info(a.word(1));
}

int probe() {
    auto app = makeQtApplication(QtKind::WidgetsAndWeb);
    if (web::findRuffleDirectory().empty()) {
        std::printf("%s\n", web::missingFlashPlayerAdvice().c_str());
        return 1;
    }
    const bool available = probeFlashAndWait(webmodule::flashViewFactory());
    std::printf("%s\n", available ? "Flash player available" : "Flash player present but the probe movie did not load");
    return available ? 0 : 1;
}

int play(const std::vector<std::string>& args) {
    ToolArgs a(args, kUsage, {{"--no-foreground-watch"}, {"--scale", "--home"}});
    FlashSaverOptions options;
    a.number("--scale", 0, 1, options.playScale);
    a.wordCount(2, 2);
    if (!a) return a.fail();
    const std::string home = a.text("--home").value_or("");
    options.watchForeground = !a.has("--no-foreground-watch");
    std::error_code ec;
    options.movieFile = std::filesystem::absolute(a.word(1), ec);
    if (!std::filesystem::is_regular_file(options.movieFile, ec)) return fail("no such movie " + a.word(1));
    auto app = makeQtApplication(QtKind::WidgetsAndWeb);
    // Without --home there is no clip store: a scratch folder takes the temporary clips.
    QTemporaryDir scratch;
    options.programDir = home.empty() ? std::filesystem::path(scratch.path().toStdString()) : std::filesystem::path(home);
    static ClipHistory history;
    options.clipHistory = &history;
    options.makeControl = webmodule::flashViewFactory();
    if (!runFlashSaver(options)) {
        std::fprintf(stderr, "kalimo-tool: %s\n",
                     web::findRuffleDirectory().empty() ? web::missingFlashPlayerAdvice().c_str()
                                                        : "无法启动Flash播放器（网页引擎不能运行）。");
        return 1;
    }
    return 0;
}

int flashCommand(const std::vector<std::string>& args) {
    if (args.size() >= 2 && args[0] == "play") return play(args);
    if (args.size() == 2 && args[0] == "info") return info(args[1]);
    if (args.size() >= 2 && args[0] == "make") return make(args);
    if (args.size() == 1 && args[0] == "probe") return probe();
    return usageError(args.empty() ? "flash: a subcommand is missing" : "flash: bad use of '" + args[0] + "'", kUsage);
}

}  // namespace

KALIMO_TOOL_COMMAND("flash", kUsage, flashCommand);

}  // namespace kalimo::tool
