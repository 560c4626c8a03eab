// Scene scripts from damaged or hostile albums: the reader and the value parsers must never crash
// or read past a record, whatever the text.
#include "formats/SceneScript.h"
#include "formats/ValueParsers.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static kalimo::SceneModel* model = new kalimo::SceneModel;
    std::string_view text(reinterpret_cast<const char*>(data), size);

    kalimo::SceneContext context;
    context.offsetX = 171;
    context.offsetY = 16;
    context.outputWidth = 1366;
    context.outputHeight = 800;
    context.random = kalimo::seededRandom(static_cast<std::uint32_t>(size));
    kalimo::SceneScript::read(text, context, *model);

    std::array<std::uint8_t, 30> list{};
    kalimo::parseByteList(text, list);
    int index = size > 0 ? data[0] % 12 : 0;
    kalimo::parseQuad(text, index, true, 171, 16);
    kalimo::parseQuint(text, index);
    kalimo::parsePath(text, true, -5, 7);
    kalimo::parseAlphaPath(text);
    return 0;
}
