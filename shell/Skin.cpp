#include "shell/Skin.h"

#include <algorithm>

namespace kalimo {

const std::array<Skin, kSkinCount>& skins() {
    // Caption and tool button colours are ours: the title colour on the band, the tab faces for
    // the tool buttons, so that every control follows the skin.
    static const std::array<Skin, kSkinCount> table{{
        {1, "■ 淡蓝色", 230, 238, 253, -1.0, -0.7, 0, {80, 120, 250},
         {{{209, 223, 253}, {229, 243, 253}, {155, 155, 155}}}, {50, 120, 255}, {60, 90, 190},
         {229, 243, 253}, {40, 70, 160}},
        {2, "■ 深蓝色", 150, 182, 253, -1.0, -0.7, 0, {80, 120, 200},
         {{{180, 200, 250}, {210, 230, 250}, {155, 155, 155}}}, {80, 120, 250}, {30, 50, 120},
         {210, 230, 250}, {30, 50, 120}},
        {3, "■ 草绿色", 60, 220, 120, 1.2, 0, 0.7, {180, 250, 160},
         {{{160, 220, 180}, {200, 250, 220}, {55, 155, 55}}}, {40, 110, 40}, {20, 80, 30},
         {200, 250, 220}, {30, 90, 30}},
        {4, "■ 浅红色", 240, 60, 50, 0, 0.8, 1.0, {250, 160, 180},
         {{{230, 150, 150}, {250, 200, 200}, {155, 55, 55}}}, {220, 80, 50}, {110, 20, 20},
         {250, 200, 200}, {120, 30, 30}},
        {5, "■ 淡紫色", 240, 30, 240, 0, 3.0, 0, {240, 180, 250},
         {{{240, 130, 240}, {240, 200, 240}, {155, 55, 155}}}, {200, 50, 240}, {90, 20, 100},
         {240, 200, 240}, {100, 30, 110}},
        {6, "■ 咖啡色", 80, 30, 30, 0, 0.5, 0.5, {160, 60, 50},
         {{{120, 80, 70}, {160, 120, 120}, {30, 0, 0}}}, {130, 70, 60}, {230, 210, 200},
         {160, 120, 120}, {40, 10, 10}},
    }};
    return table;
}

int normaliseSkin(int skin) { return skin >= 1 && skin <= kSkinCount ? skin : 1; }

const Skin& skinFor(int skin) { return skins()[std::size_t(normaliseSkin(skin) - 1)]; }

Rgb gradientRow(const Skin& skin, int row) {
    const int t = std::clamp(row, 0, kGradientRows - 1);
    auto component = [t](double start, double step) { return int(start + t * step) & 0xFF; };
    return {component(skin.r0, skin.dr), component(skin.g0, skin.dg), component(skin.b0, skin.db)};
}

}  // namespace kalimo
