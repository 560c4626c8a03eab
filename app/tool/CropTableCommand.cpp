// kalimo-tool croptable: the photo crop table of a photo directory.
#include "PhotoOrderOption.h"
#include "ToolArgs.h"
#include "ToolCommand.h"

#include "formats/PhotoCropTable.h"
#include "platform/JpegSize.h"
#include "tools/CropConfigurator.h"

#include <cstdio>

namespace kalimo::tool {
namespace {

constexpr const char* kUsage =
    "croptable rebuild DIR [--order name|date]  -- list the album photos of DIR in its Photo.ini, by name or by "
    "date taken (the order the table has when not given)\n"
    "  kalimo-tool croptable click DIR N X Y [--size 200|300|400|500]  -- the crop configurator's click at "
    "dialog pixel (X, Y) on photo N: prints and writes the crop it gives";

// The configurator opened on DIR, entry N shown, one click.
int click(const std::vector<std::string>& args) {
    ToolArgs a(args, kUsage, {{}, {"--size"}});
    long long n = 0, x = 0, y = 0, size = 200;
    if (a.wordCount(5, 5) && (!parseInt(a.word(2), 1, kMaxAlbumPhotos, n) || !parseInt(a.word(3), 0, 10000, x) ||
                              !parseInt(a.word(4), 0, 10000, y)))
        a.reject("N must be 1 to 50, X and Y 0 to 10000");
    if (a.number("--size", 200, 500, size) && size % 100 != 0) a.reject("--size must be 200, 300, 400 or 500");
    if (!a) return a.fail();
    CropConfiguratorModel model;
    if (!model.open(a.word(1))) return fail(model.error().empty() ? kMsgCropNoPhotos : model.error());
    if (n > int(model.entries().size())) return fail("the table lists " + std::to_string(model.entries().size()) + " photos");
    const auto photo = model.select(int(n - 1));
    const auto photoSize = platform::jpegSize(photo);
    if (!photoSize) return fail(cropOpenError(photo));
    model.photoShown(photoSize->width, photoSize->height);
    model.setSize(int(size));
    const auto crop = model.click(int(x), int(y));
    if (!crop) {
        std::fprintf(stderr, "kalimo-tool: %s\n", model.error().empty() ? "the square lies outside the preview: no change" : model.error().c_str());
        return 1;
    }
    std::printf("%lld\t%s\t%d,%d,%d,%d\n", n, model.entries()[std::size_t(n - 1)].file.c_str(), crop->x, crop->y, crop->w,
                crop->h);
    return 0;
}

int cropTableCommand(const std::vector<std::string>& args) {
    if (!args.empty() && args[0] == "click") return click(args);
    if (args.empty() || args[0] != "rebuild") return usageError("croptable: rebuild DIR expected", kUsage);
    ToolArgs a(std::vector<std::string>(args.begin() + 1, args.end()), kUsage, {{}, {"--order"}});
    const std::optional<PhotoOrder> order = photoOrderOption(a);
    if (!a || !a.wordCount(1, 1)) return a.fail();
    const std::filesystem::path dir = a.word(0);
    RebuildResult result = rebuildCropTable(dir, order);
    if (!result.ok) return fail(result.error);
    PhotoCropTable table = PhotoCropTable::load(dir / kCropTableFile);
    std::printf("%d photos, %s\n", result.count, table.order == PhotoOrder::Date ? "by date taken" : "by name");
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
