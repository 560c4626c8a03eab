// kalimo-tool render: plays an album headless and writes the composed frames as PNG files, or
// prints a digest of them (a cheap check that a long run stays the same from run to run).
#include "ToolApplication.h"
#include "ToolArgs.h"
#include "ToolCommand.h"

#include "core/AppContext.h"
#include "platform/ExecutablePath.h"
#include "player/ShowRenderer.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace kalimo::tool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "render ALBUM (--out DIR | --digest) [--size 1024x768|1366x768|1280x800] [--frames A-B] "
    "[--step N] [--effect N] [--transition N] [--alpha] [--photo-time P] [--seed S]  -- play an "
    "album headless and write frames A-B (default 1-600; frame 1 is the first drawn) as "
    "DIR/frame_NNNNNN.png, every Nth with --step; --digest prints one hash of those frames "
    "instead; --effect sets SCREEN_EFFECT, --transition makes every transition effect N (0 = the "
    "album's own lists), --alpha the hardware effects, --photo-time P_TIME (a slide photo shows "
    "P+1 seconds; default 3); with --seed every run gives the same frames";

// A frame counter far beyond any show, and far below where an int frame number would overflow.
constexpr long long kMaxFrame = 100'000'000;

int renderCommand(const std::vector<std::string>& args) {
    ToolArgs a(args, kUsage,
               {{"--digest", "--alpha"},
                {"--out", "--size", "--frames", "--step", "--effect", "--transition", "--photo-time", "--seed"}});
    RenderOptions options;
    long long first = options.firstFrame, last = options.lastFrame;
    const bool digest = a.has("--digest");
    const fs::path outDir = a.text("--out").value_or("");
    options.hardwareEffects = a.has("--alpha");
    if (a.text("--out") && outDir.empty()) a.reject("--out needs a folder");
    if (const auto size = a.text("--size")) {
        if (*size == "1024x768") options.width = 1024, options.height = 768;
        else if (*size == "1366x768") options.width = 1366, options.height = 768;
        else if (*size == "1280x800") options.width = 1280, options.height = 800;
        else a.reject("--size must be 1024x768, 1366x768 or 1280x800");
    }
    a.pair("--frames", '-', 1, kMaxFrame, 1, kMaxFrame, first, last);
    a.number("--step", 1, INT_MAX, options.step);
    a.number("--effect", 0, 255, options.screenEffect);
    a.number("--transition", 0, 16, options.transitionEffect);
    a.number("--photo-time", 0, 60, options.photoTimeIndex);
    long long seed = -1;
    a.number("--seed", 0, 0xFFFFFFFFLL, seed);
    if (seed >= 0) options.seed = static_cast<std::uint32_t>(seed);
    a.wordCount(1, 1);
    if (a && outDir.empty() == !digest) a.reject("give either --out DIR or --digest");
    if (!a) return a.fail();
    options.firstFrame = int(first);
    options.lastFrame = int(last);
    const std::string album = a.word(0);
    options.albumPath = album;
    // Nothing is written into a program folder, except that an installed copy's data folder is made
    // (and given the demo album) on first use.
    const fs::path self = platform::executablePath();
    options.programDir = programDirectoryFor(self, std::getenv("KALIMO_HOME"));
    if (!sharedDataDirFor(self).empty()) prepareProgramContext();

    if (!digest) {
        std::error_code ec;
        fs::create_directories(outDir, ec);
        if (!fs::is_directory(outDir, ec)) return fail("cannot create " + outDir.string());
    }

    const auto gui = makeQtApplication(QtKind::Gui);

    std::uint64_t total = 0;
    const RenderResult result = renderShow(options, [&](int frame, const Surface& image, std::string& error) {
        if (digest) {
            total = chainHash(total, frameHash(image));
            return true;
        }
        return writePng(image, outDir / frameFileName(frame), &error);
    });
    if (!result.ok) {
        std::fprintf(stderr, "kalimo-tool: %s: %s\n", album.c_str(), result.error.c_str());
        return 1;
    }
    if (digest) {
        std::printf("digest %016llx of %d frames (%d drawn)\n", static_cast<unsigned long long>(total),
                    result.framesWritten, result.framesDrawn);
        return 0;
    }
    std::printf("%d frames drawn, %d written to %s\n", result.framesDrawn, result.framesWritten, outDir.string().c_str());
    return 0;
}

}  // namespace

KALIMO_TOOL_COMMAND("render", kUsage, renderCommand);

}  // namespace kalimo::tool
