#pragma once
// The album maker's photo order on the command line: --order name|date.

#include "ToolArgs.h"

#include "formats/PhotoCropTable.h"

#include <optional>

namespace kalimo::tool {

// The order given with --order; nothing when the option is absent. A value other than "name"
// or "date" is rejected through `a`.
inline std::optional<PhotoOrder> photoOrderOption(ToolArgs& a) {
    const auto text = a.text("--order");
    if (!text) return std::nullopt;
    if (*text == "name") return PhotoOrder::Name;
    if (*text == "date") return PhotoOrder::Date;
    a.reject("--order must be name or date");
    return std::nullopt;
}

}  // namespace kalimo::tool
