// kalimo-tool render: plays an album headless and writes the composed frames as PNG files, or
// prints a digest of them (a cheap check that a long run stays the same from run to run).
#include "ToolCommand.h"

#include "core/AppContext.h"
#include "core/Startup.h"
#include "platform/ExecutablePath.h"
#include "player/ShowRenderer.h"

#include <QGuiApplication>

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
    "usage: kalimo-tool render ALBUM (--out DIR | --digest) [--size 1024x768|1366x768|1280x800] [--frames A-B] "
    "[--step N] [--effect N] [--transition N] [--alpha] [--photo-time P] [--seed S]";

// A frame counter far beyond any show, and far below where an int frame number would overflow.
constexpr long long kMaxFrame = 100'000'000;

int renderCommand(const std::vector<std::string>& args) {
    RenderOptions options;
    fs::path outDir;
    bool digest = false;
    std::string album;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        long long n = 0;
        if (a == "--out") {
            if (!value(v) || v.empty()) return fail("--out needs a folder\n" + std::string(kUsage));
            outDir = v;
        } else if (a == "--digest") {
            digest = true;
        } else if (a == "--size") {
            if (!value(v)) return fail(kUsage);
            if (v == "1024x768") options.width = 1024, options.height = 768;
            else if (v == "1366x768") options.width = 1366, options.height = 768;
            else if (v == "1280x800") options.width = 1280, options.height = 800;
            else return fail("--size must be 1024x768, 1366x768 or 1280x800");
        } else if (a == "--frames") {
            if (!value(v)) return fail(kUsage);
            const auto dash = v.find('-');
            long long first = 0, last = 0;
            if (dash == std::string::npos || !parseInt(v.substr(0, dash), 1, kMaxFrame, first) ||
                !parseInt(v.substr(dash + 1), first, kMaxFrame, last))
                return fail("--frames must be A-B with 1 <= A <= B");
            options.firstFrame = int(first);
            options.lastFrame = int(last);
        } else if (a == "--step") {
            if (!value(v) || !parseInt(v, 1, INT_MAX, n)) return fail("--step must be a positive number");
            options.step = int(n);
        } else if (a == "--effect") {
            if (!value(v) || !parseInt(v, 0, 255, n)) return fail("--effect must be a number 0-255");
            options.screenEffect = int(n);
        } else if (a == "--transition") {
            if (!value(v) || !parseInt(v, 0, 16, n)) return fail("--transition must be a number 0-16");
            options.transitionEffect = int(n);
        } else if (a == "--alpha") {
            options.hardwareEffects = true;
        } else if (a == "--photo-time") {
            if (!value(v) || !parseInt(v, 0, 60, n)) return fail("--photo-time must be 0-60 (seconds - 1)");
            options.photoTimeIndex = int(n);
        } else if (a == "--seed") {
            if (!value(v) || !parseInt(v, 0, 0xFFFFFFFFLL, n)) return fail("--seed must be a number 0-4294967295");
            options.seed = static_cast<std::uint32_t>(n);
        } else if (!a.empty() && a[0] == '-') {
            return fail("unknown option " + a + "\n" + kUsage);
        } else if (album.empty()) {
            album = a;
        } else {
            return fail(kUsage);
        }
    }
    if (album.empty() || outDir.empty() == !digest) return fail(kUsage);
    options.albumPath = album;
    options.programDir = programDirectoryFor(platform::executablePath(), std::getenv("KALIMO_HOME"));
    {
        // The program folder of an installed copy is made (and given the demo album) on first use.
        AppContext& ctx = app();
        ctx.executablePath = platform::executablePath();
        setPaths(ctx, options.programDir);
        createDataDirectories(ctx);
    }

    if (!digest) {
        std::error_code ec;
        fs::create_directories(outDir, ec);
        if (!fs::is_directory(outDir, ec)) return fail("cannot create " + outDir.string());
    }

    // Captions need fonts, and fonts need a GUI application; no display is needed for that.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    char qtName[] = "kalimo-tool";
    char* qtArgv[] = {qtName, nullptr};
    QGuiApplication gui(qtArgc, qtArgv);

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

KALIMO_TOOL_COMMAND("render",
                    "render ALBUM (--out DIR | --digest) [--size 1024x768|1366x768|1280x800] [--frames A-B] "
                    "[--step N] [--effect N] [--transition N] [--alpha] [--photo-time P] [--seed S]  -- play an "
                    "album headless and write frames A-B (default 1-600; frame 1 is the first drawn) as "
                    "DIR/frame_NNNNNN.png, every Nth with --step; --digest prints one hash of those frames "
                    "instead; --effect sets SCREEN_EFFECT, --transition makes every transition effect N (0 = the "
                    "album's own lists), --alpha the hardware effects, --photo-time P_TIME (a slide photo shows "
                    "P+1 seconds; default 3); with --seed every run gives the same frames",
                    renderCommand);

}  // namespace kalimo::tool
