// kalimo-tool template pack: builds an album template from a folder, for template authors.
#include "ToolArgs.h"
#include "ToolCommand.h"

#include "formats/TemplatePacker.h"
#include "player/Surface.h"

#include <cstdio>

namespace kalimo::tool {
namespace {

constexpr const char* kUsage =
    "template pack DIR OUT  -- pack DIR into a template (.ef_) or network template (.nef_): "
    "DIR holds ScreenSave.ini and the pictures bg_1.jpg, bg_2.jpg, ... (backgrounds), "
    "anim_1.bmp, ... (animations), frame_1.bmp, ... (photo frames); extensions .jpg, .jpeg, "
    ".bmp or .gif; numbers from 1 without gaps (docs/TEMPLATES.md)";

int templateCommand(const std::vector<std::string>& args) {
    if (args.size() != 3 || args[0] != "pack")
        return usageError("template: pack DIR OUT expected", kUsage);
    const TemplatePackResult result = packTemplate(args[1], args[2], pictureDecodeProblem);
    for (const auto& warning : result.warnings) std::fprintf(stderr, "kalimo-tool: warning: %s\n", warning.c_str());
    if (!result.ok) {
        std::fprintf(stderr, "kalimo-tool: %s\n", result.error.c_str());
        return 1;
    }
    std::printf("%s: scene script, %zu backgrounds, %zu animations, %zu frames\n", args[2].c_str(),
                result.backgrounds, result.animations, result.frames);
    return 0;
}

}  // namespace

KALIMO_TOOL_COMMAND("template", kUsage, templateCommand);

}  // namespace kalimo::tool
