#pragma once
// The six colour skins of the main window: the gradient band of the window face and the colours
// of the title, the tabs and the buttons.

#include <array>

namespace kalimo {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct Skin {
    int number;        // 1 … 6, as stored in SKIN_STYLE
    const char* name;  // its button on the skin window
    double r0, g0, b0;  // colour of row 0 of the face
    double dr, dg, db;  // change per row
    Rgb title;
    std::array<Rgb, 3> tabFaces;  // face, lighter face, frame
    Rgb tabSelectedText;
    Rgb captionButton;  // text of "_", "□", "X"
    Rgb toolButtonFace;
    Rgb toolButtonText;
};

inline constexpr int kSkinCount = 6;
inline constexpr int kGradientRows = 60;
// The outline of the face when the window is not maximised, and the light strip under the tabs.
inline constexpr Rgb kFaceOutline{130, 130, 130};
inline constexpr Rgb kWindowBackground{250, 250, 250};

const std::array<Skin, kSkinCount>& skins();
// A value outside 1 … 6 becomes 1.
int normaliseSkin(int skin);
const Skin& skinFor(int skin);
// Colour of face row `row`: rows past the band take the colour of the last one; each component is
// cut to an integer and to its low 8 bits.
Rgb gradientRow(const Skin& skin, int row);

}  // namespace kalimo
