// Crop tables and caption lines from damaged or hostile albums and photo directories.
#include "formats/PhotoCropTable.h"
#include "formats/SceneScript.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static kalimo::SceneModel* model = new kalimo::SceneModel;
    std::string_view text(reinterpret_cast<const char*>(data), size);

    kalimo::PhotoCropTable table = kalimo::PhotoCropTable::parse(text);
    kalimo::applyCropTable(table, *model);
    int cursor = 0;
    kalimo::CaptionLine line;
    while (kalimo::nextCaption(table, cursor, line)) {
    }
    kalimo::parseCaptionLine(text);
    return 0;
}
