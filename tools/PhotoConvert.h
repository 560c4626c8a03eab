#pragma once
// Converting one user's photo into a picture of a chosen size: the size rules of the image
// converter's modes (cover for albums, fit-width for web previews and custom widths), the centre
// cut, the white limits and the encoding. The photo's EXIF orientation is honoured, so a portrait
// phone photo comes out upright.

#include "core/MemoryBudget.h"
#include "tools/PhotoResample.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace kalimo {

enum class ConvertMode { Album = 1, WebPreview = 2, Custom = 3 };

// Sizes outside this range are refused (sources, scaled sizes and typed numbers alike).
inline constexpr int kMaxConvertSide = 10000;
inline constexpr int kMinTypedSide = 10;

// Album photo sizes.
inline constexpr int kAlbumLandscapeWidth = 1024;
inline constexpr int kAlbumPortraitWidth = 576;
inline constexpr int kAlbumHeight = 768;

struct ConvertOptions {
    ConvertMode mode = ConvertMode::Custom;
    int landscapeWidth = 1024;  // the two width lists of the dialog
    int portraitWidth = 576;
    int quality = 9;            // slider 1 … 10: JPEG quality in tens of percent
    bool keepSize = false;      // "原图尺寸不变"
    bool saveBmp = false;       // "保存BMP": write an uncompressed bitmap instead of a JPEG
    bool shrinkCut = false;     // "缩小剪切": cover with (landscape list, portrait list) as target
    bool backgroundHeight = false;  // "背景图高度": scaled height 800
    int fixedHeight = 0;        // "缩放后高度": scaled height (0 = not set)
    // Quick reduced decode: a photo that shrinks to half its size or less is decoded at 1/2, 1/4
    // or 1/8 of it by libjpeg-turbo (never below the size asked for) before the resampler. About
    // twice as fast for camera photos; the pixels differ a little from the exact two-pass
    // resampler (the reduction averages where the resampler picks), so it is off by default.
    bool quickDecode = false;
    // A JPEG written carries the photo's date taken and camera (make, model) from its EXIF, and
    // nothing else of it: the orientation is already applied, the thumbnail would be stale.
    bool keepExif = true;
    // What a conversion takes (the decoder, above all the coefficients of a progressive photo,
    // and the scaled picture) is drawn from this budget first; nullptr: photoMemoryBudget().
    MemoryBudget* memory = nullptr;
};

// The budget every photo conversion of the process shares, whatever the number of workers
// and batches: a 10000 × 10000 progressive photo alone needs about 300 MiB.
inline constexpr std::uint64_t kPhotoMemoryBudget = std::uint64_t(512) << 20;
MemoryBudget& photoMemoryBudget();

// The options of the album maker's photo processing (cover to 1024×768 / 576×768, quality 90).
ConvertOptions albumPhotoOptions();

// Pixels whose three channels all reach `threshold` become `replacement` (R G B): white is the
// album player's transparent colour, and near-white turns white after reduction to 5-6-5.
struct WhiteLimit {
    std::uint8_t threshold;
    std::uint8_t replacement[3];
};
inline constexpr WhiteLimit kCoverWhiteLimit{246, {245, 245, 245}};
inline constexpr WhiteLimit kFitWhiteLimit{248, {247, 246, 247}};
void applyWhiteLimit(RgbImage& image, const WhiteLimit& limit);

// A picture is landscape when it is wider than high; a square one counts as portrait.
inline bool isLandscape(int width, int height) { return height < width; }

struct ConvertPlan {
    bool ok = false;
    std::string reason;         // when !ok (for logs; the row only shows "X")
    int scaledWidth = 0;        // the resampled picture (o × t)
    int scaledHeight = 0;
    int outWidth = 0;           // the part written
    int outHeight = 0;
    int x0 = 0, y0 = 0;         // where that part starts in the resampled picture
    WhiteLimit white = kCoverWhiteLimit;
};

// The sizes for an upright picture of width × height.
ConvertPlan planConversion(int width, int height, const ConvertOptions& options);

struct ConvertedPhoto {
    bool ok = false;
    std::string error;
    int sourceWidth = 0;    // upright, as the user sees it; 0 when the header could not be read
    int sourceHeight = 0;
    int outWidth = 0;
    int outHeight = 0;
    // Refused for its size alone (too small for the target, or too large), not for its content.
    bool sizeRefused = false;
    std::vector<std::uint8_t> data;  // JPEG, or BMP when saveBmp
};

// The bytes of a user's photo (JPEG, PNG, BMP, TIFF, WebP or HEIC) → the converted picture's bytes. Decodes streamed into the
// resampler; no full-size copy of the photo is made.
ConvertedPhoto convertPhoto(std::span<const std::uint8_t> jpeg, const ConvertOptions& options);

// Decodes a user's photo upright (EXIF orientation applied) and resampled to the size that
// `choose` gives for its upright size (false refuses it). An empty image and a reason on failure;
// *uprightWidth / *uprightHeight get the upright size whenever the header could be read.
using ScaledSizeChooser = std::function<bool(int uprightWidth, int uprightHeight, int& width, int& height)>;
RgbImage decodeUprightScaled(std::span<const std::uint8_t> jpeg, const ScaledSizeChooser& choose,
                             std::string* error = nullptr, int* uprightWidth = nullptr, int* uprightHeight = nullptr);

// 24-bit uncompressed bitmap: "BM" header, bottom-up B G R rows padded to 4 bytes.
std::vector<std::uint8_t> encodeBmp(const RgbImage& image);

}  // namespace kalimo
