// kalimo-tool demo: writes the demo content (sprite sheet, template pictures, photos, song, captions).
#include "ToolArgs.h"
#include "ToolCommand.h"

#include "demo/DemoArt.h"
#include "demo/DemoThemes.h"
#include "demo/SpriteSheet.h"
#include "platform/SystemProcess.h"

#include <QImage>
#include <QString>

#include <cstdio>
#include <filesystem>

namespace kalimo::tool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "demo sprites OUT.png | template-folder DIR | photos DIR | song OUT.mp3 | captions OUT.ini | "
    "all DIR | theme-51 DIR | theme-61 DIR  -- write the demo content: the particle sprite sheet, the demo template's pictures "
    "(bg_N, anim_N, frame_N; the scene script is demo/template/ScreenSave.ini), sample photos "
    "T__*.jpg, the demo song (MP3 through lame, or .wav), the caption file; all = DIR/template, "
    "DIR/photos, DIR/song.mp3, DIR/captions.ini; theme-51 and theme-61 = the folders of the shipped theme "
    "templates 春日花园 (XP class) and 星空夜曲 (Win7 class), for theme pack";

int report(const demo::WriteResult& result) {
    for (const auto& file : result.written) std::printf("%s\n", file.string().c_str());
    if (!result.ok) {
        std::fprintf(stderr, "kalimo-tool: %s\n", result.error.c_str());
        return 1;
    }
    return 0;
}

int demoCommand(const std::vector<std::string>& args) {
    if (args.size() != 2)
        return usageError("demo: WHAT and a target expected", kUsage);
    const std::string& what = args[0];
    const fs::path target = args[1];
    platform::SystemProcess process;
    if (what == "sprites") {
        if (!makeSpriteSheet().save(QString::fromStdString(target.string()), "PNG"))
            return fail("cannot write " + target.string());
        std::printf("%s\n", target.string().c_str());
        return 0;
    }
    if (what == "template-folder") return report(demo::writeTemplatePictures(target));
    if (what == "photos") return report(demo::writePhotos(target));
    if (what == "song") return report(demo::writeSong(target, process));
    if (what == "captions") return report(demo::writeCaptions(target));
    for (const auto& sample : demo::kThemeSamples)
        if (what == "theme-" + std::to_string(sample.themeClass)) return report(demo::writeThemeFolder(sample, target));
    if (what == "all") {
        for (const auto& result : {demo::writeTemplatePictures(target / "template"), demo::writePhotos(target / "photos"),
                                   demo::writeSong(target / "song.mp3", process), demo::writeCaptions(target / "captions.ini")})
            if (report(result) != 0) return 1;
        return 0;
    }
    return usageError("unknown demo content '" + what + "'", kUsage);
}

}  // namespace

KALIMO_TOOL_COMMAND("demo", kUsage, demoCommand);

}  // namespace kalimo::tool
