#include "tools/PhotoConvert.h"

#include "platform/JpegCodec.h"
#include "platform/RegularFile.h"
#include "tools/PhotoDecode.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace kalimo {

MemoryBudget& photoMemoryBudget() {
    static MemoryBudget budget(kPhotoMemoryBudget);
    return budget;
}

ConvertOptions albumPhotoOptions() {
    ConvertOptions options;
    options.mode = ConvertMode::Album;
    options.landscapeWidth = kAlbumLandscapeWidth;
    options.portraitWidth = kAlbumPortraitWidth;
    options.quality = 9;
    return options;
}

void applyWhiteLimit(RgbImage& image, const WhiteLimit& limit) {
    std::uint8_t* p = image.rgb.data();
    const std::uint8_t* end = p + image.rgb.size();
    for (; p + 3 <= end; p += 3)
        if (p[0] >= limit.threshold && p[1] >= limit.threshold && p[2] >= limit.threshold) {
            p[0] = limit.replacement[0];
            p[1] = limit.replacement[1];
            p[2] = limit.replacement[2];
        }
}

namespace {

bool sideOk(int v) { return v >= 1 && v <= kMaxConvertSide; }

ConvertPlan refuse(std::string reason) {
    ConvertPlan plan;
    plan.reason = std::move(reason);
    return plan;
}

// ⌊a / (b / c) + 0.1⌋ in floating point, as the converted photos have always been sized.
int scaledSide(int a, int b, int c) {
    const double v = double(a) / (double(b) / double(c)) + 0.1;
    return v >= double(kMaxConvertSide) * 2 ? kMaxConvertSide * 2 : int(v);
}

}  // namespace

ConvertPlan planConversion(int w, int h, const ConvertOptions& options) {
    if (!sideOk(w) || !sideOk(h)) return refuse("picture larger than 10000 pixels");
    const bool landscape = isLandscape(w, h);
    ConvertPlan plan;
    if (options.mode == ConvertMode::Album || options.shrinkCut) {
        int W, H;
        if (options.shrinkCut) {
            W = options.landscapeWidth;
            H = options.portraitWidth;
        } else {
            W = landscape ? kAlbumLandscapeWidth : kAlbumPortraitWidth;
            H = kAlbumHeight;
        }
        if (!sideOk(W) || !sideOk(H)) return refuse("target size out of range");
        if (w < W || h < H) return refuse("picture smaller than the target");
        int o = W;
        int t = scaledSide(h, w, o);
        if (t < H) {
            t = H;
            o = scaledSide(w, h, H);
            if (o < W) return refuse("picture cannot cover the target");
        }
        plan.scaledWidth = o;
        plan.scaledHeight = t;
        plan.outWidth = W;
        plan.outHeight = H;
        plan.white = kCoverWhiteLimit;
    } else {
        int o, t;
        if (options.keepSize) {
            o = w;
            t = h;
        } else {
            o = landscape ? options.landscapeWidth : options.portraitWidth;
            if (!sideOk(o)) return refuse("width out of range");
            if (w < o) return refuse("picture narrower than the width");
            t = options.backgroundHeight ? 800 : scaledSide(h, w, o);
        }
        if (options.fixedHeight > 0) t = options.fixedHeight;
        plan.scaledWidth = o;
        plan.scaledHeight = t;
        if (options.mode == ConvertMode::WebPreview) {
            plan.outWidth = landscape ? 640 : 360;
            plan.outHeight = 480;
        } else {
            plan.outWidth = o;
            plan.outHeight = t;
        }
        plan.white = kFitWhiteLimit;
    }
    // A very wide picture scales to height 0 (or a huge one): nothing sensible can be written.
    if (!sideOk(plan.scaledWidth) || !sideOk(plan.scaledHeight)) return refuse("scaled size out of range");
    plan.x0 = std::max(0, (plan.scaledWidth - plan.outWidth) / 2);
    plan.y0 = std::max(0, (plan.scaledHeight - plan.outHeight) / 2);
    plan.ok = true;
    return plan;
}

namespace {

using jpeg::storedPosition;
using jpeg::transposes;

// Streams the decoder's rows into a resampler sized in the stored (raw) orientation; the
// orientation is applied afterwards on the small result. With `quickReduction` the decoder
// already reduces a picture that shrinks to half or less, as far as it stays at least the size
// asked for.
class ScaledSink : public jpeg::RowSink {
public:
    ScaledSink(int orientation, ScaledSizeChooser choose, bool quickReduction = false)
        : orientation_(orientation), choose_(std::move(choose)), quick_(quickReduction) {}

    bool begin(int w, int h) override {
        uprightW = transposes(orientation_) ? h : w;
        uprightH = transposes(orientation_) ? w : h;
        if (!choose_(uprightW, uprightH, targetW, targetH)) return false;
        if (targetW <= 0 || targetH <= 0) return false;
        rawW_ = transposes(orientation_) ? targetH : targetW;
        rawH_ = transposes(orientation_) ? targetW : targetH;
        if (quick_)
            for (int d : {8, 4, 2})
                if (w / d >= rawW_ && h / d >= rawH_) {
                    reduction_ = d;
                    return true;  // the resampler follows at the reduced size
                }
        resampler.emplace(w, h, rawW_, rawH_);
        return true;
    }
    int reduction() const override { return reduction_; }
    bool reduced(int w, int h) override {
        if (w < rawW_ || h < rawH_) return false;
        resampler.emplace(w, h, rawW_, rawH_);
        return true;
    }
    void row(int y, const std::uint8_t* rgb) override {
        if (resampler) resampler->addRow(y, rgb);
    }
    bool admit(std::uint64_t decoderBytes) override { return !onAdmit || onAdmit(decoderBytes); }

    int uprightW = 0, uprightH = 0, targetW = 0, targetH = 0;
    std::optional<StreamingResampler> resampler;
    std::function<bool(std::uint64_t)> onAdmit;

private:
    int orientation_;
    ScaledSizeChooser choose_;
    bool quick_;
    int rawW_ = 0, rawH_ = 0;
    int reduction_ = 1;
};

// The outW × outH part at (x0, y0) of the upright form of `raw`; what lies outside it is black.
RgbImage cutUpright(const RgbImage& raw, int orientation, int x0, int y0, int outW, int outH) {
    RgbImage out(outW, outH);
    const int uprightW = transposes(orientation) ? raw.height : raw.width;
    const int uprightH = transposes(orientation) ? raw.width : raw.height;
    const int copyW = std::clamp(uprightW - x0, 0, outW);
    const int copyH = std::clamp(uprightH - y0, 0, outH);
    for (int y = 0; y < copyH; ++y) {
        std::uint8_t* dst = out.row(y);
        if (orientation <= 1) {
            std::memcpy(dst, raw.row(y0 + y) + std::size_t(x0) * 3, std::size_t(copyW) * 3);
            continue;
        }
        for (int x = 0; x < copyW; ++x) {
            int rx, ry;
            storedPosition(orientation, x0 + x, y0 + y, raw.width, raw.height, rx, ry);
            std::memcpy(dst + std::size_t(x) * 3, raw.row(ry) + std::size_t(rx) * 3, 3);
        }
    }
    return out;
}

}  // namespace

RgbImage decodeUprightScaled(std::span<const std::uint8_t> jpegData, const ScaledSizeChooser& choose,
                             std::string* error, int* uprightWidth, int* uprightHeight) {
    const int orientation = pendingOrientation(jpegData);
    ScaledSink sink(orientation, choose);
    std::string reason;
    const bool ok = decodePhotoRows(jpegData, sink, &reason);
    if (uprightWidth) *uprightWidth = sink.uprightW;
    if (uprightHeight) *uprightHeight = sink.uprightH;
    if (!ok || !sink.resampler || !sink.resampler->complete()) {
        if (error) *error = ok ? "picture incomplete" : reason;
        return {};
    }
    RgbImage& raw = sink.resampler->result();
    if (orientation <= 1) return std::move(raw);
    return cutUpright(raw, orientation, 0, 0, sink.targetW, sink.targetH);
}

ConvertedPhoto convertPhoto(std::span<const std::uint8_t> jpegData, const ConvertOptions& options) {
    ConvertedPhoto result;
    const int orientation = pendingOrientation(jpegData);
    ConvertPlan plan;
    ScaledSink sink(orientation, [&](int w, int h, int& tw, int& th) {
        plan = planConversion(w, h, options);
        tw = plan.scaledWidth;
        th = plan.scaledHeight;
        return plan.ok;
    }, options.quickDecode);
    // Taken once the sizes are known, before the decoder takes its memory; held to the end.
    MemoryBudget& budget = options.memory ? *options.memory : photoMemoryBudget();
    MemoryBudget::Hold hold;
    sink.onAdmit = [&](std::uint64_t decoderBytes) {
        const std::uint64_t scaled = std::uint64_t(plan.scaledWidth) * std::uint64_t(plan.scaledHeight) * 3;
        const std::uint64_t out = std::uint64_t(plan.outWidth) * std::uint64_t(plan.outHeight) * 3;
        return hold.take(budget, decoderBytes + scaled + 2 * out + jpegData.size());
    };
    std::string reason;
    const bool decoded = decodePhotoRows(jpegData, sink, &reason);
    result.sourceWidth = sink.uprightW;
    result.sourceHeight = sink.uprightH;
    if (!decoded || !sink.resampler || !sink.resampler->complete()) {
        if (!decoded && reason == jpeg::kNotEnoughMemory)
            reason = "the photo needs more than " + platform::sizeInWords(budget.total()) + " of memory to convert";
        result.sizeRefused = sink.uprightW > 0 && !plan.ok;
        result.error = result.sizeRefused ? plan.reason : (decoded ? "picture incomplete" : reason);
        return result;
    }
    // Only the written part is turned upright; rows below a short picture stay black.
    RgbImage out = cutUpright(sink.resampler->result(), orientation, plan.x0, plan.y0, plan.outWidth, plan.outHeight);
    sink.resampler.reset();
    applyWhiteLimit(out, plan.white);
    result.outWidth = out.width;
    result.outHeight = out.height;
    if (options.saveBmp) {
        result.data = encodeBmp(out);
    } else if (!jpeg::encode(out.rgb.data(), out.width, out.height, std::ptrdiff_t(out.width) * 3, jpeg::PixelOrder::Rgb,
                             std::clamp(options.quality, 1, 10) * 10, result.data, &reason)) {
        result.error = reason;
        return result;
    } else if (options.keepExif) {
        exif::insertApp1(result.data, exif::makeApp1(readPhotoExif(jpegData)));
    }
    result.ok = true;
    return result;
}

std::vector<std::uint8_t> encodeBmp(const RgbImage& image) {
    const std::size_t w = std::size_t(std::max(image.width, 0)), h = std::size_t(std::max(image.height, 0));
    const std::size_t pad = w % 4;  // 3·w + (w mod 4) is a multiple of 4
    const std::size_t rowBytes = w * 3 + pad;
    const std::size_t imageBytes = rowBytes * h;
    std::vector<std::uint8_t> out(54 + imageBytes, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, std::uint32_t(out.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, std::uint32_t(w));
    put32(22, std::uint32_t(h));
    out[26] = 1;
    out[28] = 24;
    put32(34, std::uint32_t(imageBytes));
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint8_t* src = image.row(int(h - 1 - y));
        std::uint8_t* dst = out.data() + 54 + y * rowBytes;
        for (std::size_t x = 0; x < w; ++x) {
            dst[x * 3 + 0] = src[x * 3 + 2];
            dst[x * 3 + 1] = src[x * 3 + 1];
            dst[x * 3 + 2] = src[x * 3 + 0];
        }
    }
    return out;
}

}  // namespace kalimo
