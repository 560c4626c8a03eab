#pragma once
// The caption of a screen, rendered into the caption surface at screen start and revealed line by
// line by the screen layer.

#include "formats/SceneModel.h"
#include "player/PlayerEngine.h"
#include "player/Surface.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kalimo {

// Draws the screen's caption into the caption surface (already cleared to black, its key) with
// its top-left at (0,0).
void renderCaption(PlayerEngine& engine, const ScreenRecord& screen);

// Draws `caption` into `target` at (0,0), wrapping at `boxWidth` and drawing only the lines that
// start above `boxHeight`. Needs a running QGuiApplication (fonts); without one nothing is drawn.
int renderCaptionInto(Surface* target, const CaptionLine& caption, int boxWidth, int boxHeight);

// Splits UTF-8 text into lines narrower than `width` as measured by `measure`, never inside a
// character. CR, LF and CR LF end a line and are not kept. A character that is as wide as the box
// on its own gets a line to itself.
std::vector<std::string> breakCaptionLines(std::string_view text, int width,
                                           const std::function<int(std::string_view)>& measure);

// Installed font families to try for a face name of the design, best first (the name itself first).
std::vector<std::string> captionFontFamilies(std::string_view faceName);

// Offset of the grey copy under the letters for a lettering effect and a text height.
struct CaptionOffset {
    int dx = 0, dy = 0;
    bool drawn = false;   // effect 0 draws no grey copy
};
CaptionOffset captionEffectOffset(int effect, int textHeight);

}  // namespace kalimo
