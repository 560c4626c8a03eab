// kalimo-tool scene: looks into a scene script ("ScreenSave.ini", unscrambled).
#include "ToolArgs.h"
#include "ToolCommand.h"

#include "core/FileIO.h"
#include "formats/SceneScript.h"

#include <cstdio>
#include <memory>

namespace kalimo::tool {

int sceneTextCommand(const std::vector<std::string>& args);
namespace {

constexpr const char* kUsage =
    "scene dump FILE  -- summary of a scene script (screens, slides, cartoons)\n"
    "  kalimo-tool scene text list|add|set|delete|move FILE ...  -- caption lines (scene text --help)";

void printCartoons(const char* indent, const std::array<CartoonRecord, kMaxCartoons>& cartoons) {
    for (int i = 0; i < kMaxCartoons; ++i) {
        const CartoonRecord& c = cartoons[std::size_t(i)];
        if (c.image == 0) continue;
        std::printf("%scartoon %d: animation %d, frames %d-%d, %d cells, layer %d%s\n", indent, i + 1, c.image,
                    c.startFrame, c.endFrame, c.frameCount, c.foreground, c.loop ? ", loop" : "");
    }
}

int sceneCommand(const std::vector<std::string>& args) {
    if (!args.empty() && args[0] == "text") return sceneTextCommand(args);
    if (args.size() != 2 || args[0] != "dump") return usageError("scene: dump FILE expected", kUsage);
    FileReadStatus status;
    auto bytes = readWholeFile(args[1], kMaxSceneScriptBytes, &status);
    if (!bytes) return fail(cannotRead(args[1], status));
    auto model = std::make_unique<SceneModel>();
    SceneContext context;
    context.random = seededRandom(1);
    SceneScript::read(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), context, *model);

    const SceneModel& m = *model;
    std::printf("screens %d, end screen %d, backgrounds %d, frames %d, animations %d\n", m.screenCount,
                m.endScreenFlag, m.bgCount, m.frameCount, m.animationCount);
    std::printf("slides H %d, V %d, N %d\n", m.slideCount[0], m.slideCount[1], m.slideCount[2]);
    const char* groups[kSlideGroups] = {"SLIDE_H_", "SLIDE_V_", "SLIDE_N_", "SLIDE_END"};
    for (int g = 0; g < kSlideGroups; ++g) {
        int count = g == kSlideGroupEnd ? 1 : m.slideCount[std::size_t(g)];
        for (int i = 0; i < count; ++i) {
            const SlideRecord& s = m.slides[std::size_t(g)][std::size_t(i)];
            std::string name = groups[g] + (g == kSlideGroupEnd ? std::string() : std::to_string(i + 1));
            std::printf("%s: bg %d, frame %d, frame pos %d,%d,%d,%d, %d transitions\n", name.c_str(), s.bg,
                        s.frame, s.framePos.x, s.framePos.y, s.framePos.w, s.framePos.h, s.transEffectLen);
            printCartoons("  ", s.cartoons);
        }
    }
    for (int k = 0; k < kMaxScreens; ++k) {
        if (k >= m.screenCount && !(k == kClosingScreen && m.endScreenFlag == 1)) continue;
        const ScreenRecord& s = m.screens[std::size_t(k)];
        std::printf("SCREEN_%d: bg %d, %d frames, %d photos, %d small, %s%s\n", k + 1, s.bg, s.frameCount,
                    s.photoCount, s.smallCount, s.slideScreen == 1 ? "slide screen" : "screen",
                    s.content ? ", caption" : "");
        printCartoons("  ", s.cartoons);
        for (int j = 0; j < s.smallCount; ++j) {
            const SmallPhotoRecord& r = s.smallPhotos[std::size_t(j)];
            std::printf("  small %d: photo %d, size %dx%d, frames %d-%d%s\n", j + 1, r.selNum, r.size.w, r.size.h,
                        r.startFrame, r.endFrame, r.reverse == 1 ? ", reverse" : "");
        }
    }
    return 0;
}

}  // namespace

KALIMO_TOOL_COMMAND("scene", kUsage, sceneCommand);

}  // namespace kalimo::tool
