// kalimo-tool croptable: the photo crop table of a photo directory.
#include "ToolArgs.h"
#include "ToolCommand.h"

#include "formats/PhotoCropTable.h"

#include <cstdio>

namespace kalimo::tool {
namespace {

constexpr const char* kUsage = "croptable rebuild DIR  -- list the album photos of DIR in its Photo.ini";

int cropTableCommand(const std::vector<std::string>& args) {
    if (args.size() != 2 || args[0] != "rebuild") return usageError("croptable: rebuild DIR expected", kUsage);
    RebuildResult result = rebuildCropTable(args[1]);
    if (!result.ok) return fail(result.error);
    PhotoCropTable table = PhotoCropTable::load(std::filesystem::path(args[1]) / kCropTableFile);
    std::printf("%d photos\n", result.count);
    for (int i = 0; i < table.count; ++i) {
        const CropEntry& e = table.entries[std::size_t(i)];
        std::printf("%d\t%s\t%s\t%s\n", i + 1, e.file.c_str(), e.scale == 0 ? "landscape" : "portrait",
                    e.srcText.c_str());
    }
    return 0;
}

}  // namespace

KALIMO_TOOL_COMMAND("croptable", kUsage, cropTableCommand);

}  // namespace kalimo::tool
