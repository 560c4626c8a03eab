// The .theme description item of a template, from a damaged or hostile download: decoded, edited
// for a theme name taken from the input itself, bounded, and its keys read.
#include "themes/ThemeDescription.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kalimo::themes;
    // The first bytes choose the title to replace (often found in the text, sometimes 1 byte long).
    const std::size_t titleLength = size ? std::size_t(data[0] % 8) : 0;
    if (size < 1 + titleLength) return 0;
    const std::string_view title(reinterpret_cast<const char*>(data + 1), titleLength);
    const std::span<const std::uint8_t> item(data + 1, size - 1);
    const auto description = readThemeDescription(item, title, "春天                Kalimo");
    if (!description) return 0;
    if (description->stored.size() > kMaxDescriptionBytes) __builtin_trap();
    return description->displayName.size() == 1 ? 1 : 0;
}
