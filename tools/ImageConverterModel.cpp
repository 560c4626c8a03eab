#include "tools/ImageConverterModel.h"

#include "tools/AlbumPhotoProcessing.h"

#include <algorithm>
#include <cstdio>

namespace kalimo {
namespace fs = std::filesystem;

ConverterModeView converterModeView(ConvertMode mode) {
    switch (mode) {
        case ConvertMode::Album: return {"1024", "576", false};
        case ConvertMode::WebPreview: return {"640", "360", false};
        default: return {"1024", "576", true};
    }
}

std::string qualityLabel(int slider) {
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", std::clamp(slider, 1, 10) * 10);
    return text;
}

bool parseTypedSide(const std::string& text, int& out) {
    std::size_t a = text.find_first_not_of(' '), b = text.find_last_not_of(' ');
    if (a == std::string::npos) return false;
    long long v = 0;
    for (std::size_t i = a; i <= b; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
        if (v > kMaxConvertSide) return false;
    }
    if (v < kMinTypedSide) return false;
    out = int(v);
    return true;
}

namespace {

// A typed width: the number, or which message to give (too small covers empty and non-numbers,
// as a text that does not read as a number reads as 0).
bool typedWidth(const std::string& text, int& out, bool& tooLarge) {
    if (parseTypedSide(text, out)) return true;
    bool digits = !text.empty();
    for (char c : text) digits = digits && (c >= '0' && c <= '9');
    tooLarge = digits && text.size() >= 5 && !(text.size() == 5 && text <= "10000");
    return false;
}

bool sameFolder(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

}  // namespace

ConverterStart startConversion(const ConverterForm& form) {
    ConverterStart start;
    auto refuse = [&](const char* message, ConverterField focus) {
        start.message = message;
        start.focus = focus;
        return start;
    };
    if (form.sourceDir.empty()) return refuse(kMsgConvertNoSource, ConverterField::Source);
    if (form.outputDir.empty()) return refuse(kMsgConvertNoOutput, ConverterField::Output);
    const fs::path source(form.sourceDir), output(form.outputDir);
    // Converting into the source folder would replace the user's originals with reduced copies.
    if (sameFolder(source, output)) return refuse(kMsgConvertSameDir, ConverterField::Output);

    const std::vector<PhotoFileEntry> entries = listPhotoEntries(source);
    for (const auto& entry : entries) start.names.push_back(entry.name);

    ConvertOptions& o = start.options;
    o.mode = form.mode;
    o.quality = std::clamp(form.quality, 1, 10);
    o.keepSize = form.keepSize;
    o.saveBmp = form.saveBmp;
    o.shrinkCut = form.shrinkCut;
    o.backgroundHeight = form.backgroundHeight;
    o.quickDecode = form.quickDecode;
    bool tooLarge = false;
    if (!typedWidth(form.landscapeText, o.landscapeWidth, tooLarge))
        return refuse(tooLarge ? kMsgConvertLandscapeLarge : kMsgConvertLandscapeSmall, ConverterField::LandscapeWidth);
    if (!typedWidth(form.portraitText, o.portraitWidth, tooLarge))
        return refuse(tooLarge ? kMsgConvertPortraitLarge : kMsgConvertPortraitSmall, ConverterField::PortraitWidth);
    if (!form.heightText.empty() && !parseTypedSide(form.heightText, o.fixedHeight))
        return refuse(kMsgConvertHeightRange, ConverterField::Height);

    std::error_code ec;
    fs::create_directories(output, ec);
    if (!fs::is_directory(output, ec)) return refuse(kMsgConvertCannotCreate, ConverterField::Output);

    const char* ext = o.saveBmp ? ".bmp" : ".jpg";
    // Album mode makes album photos: named as the album maker's own, so that the crop
    // configurator lists them; a photo already so named is not named "T__T__…".
    const bool albumNames = o.mode == ConvertMode::Album;
    for (const auto& entry : entries) {
        const std::string& name = entry.name;
        const auto dot = name.rfind('.');
        const std::string prefix = albumNames && !hasAlbumPrefix(name) ? kAlbumPhotoPrefix : "";
        // A pipe or a dangling link keeps its row and says why it is left out.
        start.jobs.push_back({source / name, output / (prefix + name.substr(0, dot) + ext), entry.problem});
    }
    claimOutputs(start.jobs);
    start.ok = true;
    return start;
}

}  // namespace kalimo
