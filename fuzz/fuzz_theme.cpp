// Theme templates from damaged or hostile downloads: the reader, then every item a valid one
// hands out, the start-page composition and the region copy.
#include "themes/StartPage.h"
#include "themes/ThemeTemplate.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kalimo::themes;
    auto read = readThemeTemplate(kalimo::Bytes(data, data + size));
    if (!read.theme) return 0;
    const ThemeTemplate& t = *read.theme;
    std::size_t sum = 0;
    for (const auto& item : t.items)
        for (std::uint8_t b : t.bytes(item)) sum += b;
    if (t.themeClass == kXpClass) {
        RgbPicture mask, frame;
        if (decodePicture(t.bytes(*t.first(ThemeItemKind::Mask)), mask) &&
            decodePicture(t.bytes(*t.first(ThemeItemKind::Frame)), frame) && mask.width >= t.settings.width &&
            mask.height >= t.settings.height) {
            const auto composed = composeStartPage(mask, frame, frame, t.settings, int(sum % 101));
            auto style = t.bytes(*t.first(ThemeItemKind::VisualStyle));
            kalimo::Bytes copy(style.begin(), style.end());
            paintCutRegions(copy, composed, t.settings);
        }
    }
    return sum == 1 ? 1 : 0;
}
