#pragma once
// The scene script ("ScreenSave.ini"): reads the template's screens, slides, sprites and frames
// into a SceneModel. Never fails: a missing key reads as its default, a damaged value as zeros,
// and every count is clamped to the model's capacity.

#include "formats/AlbumContainer.h"
#include "formats/SceneModel.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace kalimo {

// A source of uniformly spread non-negative numbers. Shows use a clock-seeded one; tests and
// reference renders fix the seed to get the same show every time.
using RandomSource = std::function<std::uint32_t()>;
RandomSource seededRandom(std::uint32_t seed);
RandomSource clockSeededRandom();

struct SceneContext {
    int offsetX = 0;        // scene offset: where the 1024×768 stage lies on the output
    int offsetY = 0;
    int outputWidth = 1024;
    int outputHeight = 768;
    RandomSource random;    // empty = clock-seeded
};

// Largest scene script read anywhere (template packing, the author's override, kalimo-tool): the
// same as any item a template or album may hold.
inline constexpr std::size_t kMaxSceneScriptBytes = container::kMaxItemBytes;

class SceneScript {
public:
    // Reads the script bytes as stored (GB18030, already unscrambled) into `model`: everything the
    // script describes is replaced; photoCount, photos, captions and the assignment fields of the
    // screens are left to album loading (they start out cleared).
    //
    // Randomised at read time: a FLOAT first number of 1 on small photos (front and reverse)
    // becomes 20 … 119; FLOAT_RANGE {r1, r2, r3, r4} with r1 > 0 and r3 = 0 gets r3 = ±(random mod
    // r1); REVERSE_FLOAT_RANGE likewise fills r4 from r2.
    static void read(std::string_view stored, const SceneContext& context, SceneModel& model);
};

// One caption line as stored in the crop table (UTF-8, "face,height,weight,italic,underline,
// strikeOut,effect,lineSpacing,colour,text"). "##" stands for a line break; '.' and '*' stand for
// commas; missing fields read as 0.
CaptionLine parseCaptionLine(std::string_view line);

}  // namespace kalimo
