// kalimo-tool photo convert|prepare|caption: the image converter, the album maker's photo
// processing and the photo captions, through the same code as their dialogs.
#include "ToolApplication.h"
#include "ToolArgs.h"
#include "PhotoOrderOption.h"
#include "ToolCommand.h"

#include "tools/AlbumPhotoProcessing.h"
#include "tools/ImageConverterModel.h"
#include "tools/PhotoCaption.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace kalimo::tool {
namespace {
namespace fs = std::filesystem;

constexpr const char* kUsage =
    "photo convert SRC OUT [--mode album|web|custom] [--landscape-width N] [--portrait-width N] "
    "[--quality 1-10] [--keep-size] [--save-bmp] [--shrink-cut] [--bg-height] [--height N] [--quick-decode]  -- "
    "convert every .jpg of SRC into OUT; one row per file, then 转换完成！ (--quick-decode: photos reduced to half "
    "or less are decoded reduced, about twice as fast, pixels slightly different)\n"
    "  kalimo-tool photo prepare DIR [--quick-decode] [--order name|date]  -- make the album photos T__<name>.jpg "
    "of DIR (keeping each photo's date taken and camera) and its Photo.ini, in name order or by date taken (the "
    "order the table has when not given)\n"
    "  kalimo-tool photo caption SRC --text TEXT [--out FILE] [--band 0-50] [--alpha 0-50] [--size 1-6] "
    "[--colour R,G,B] [--save-bmp] [--yes]  -- burn a caption into a photo (album size, over SRC unless --out)";

// Messages made for dialogs may hold line breaks; a script wants one line.
std::string oneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            if (!out.empty() && out.back() != ' ') out += ' ';
            continue;
        }
        out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

void printRow(const PhotoRow& row) {
    std::printf("%d\t%s\t%s\t%s\t%s\n", row.index + 1, row.name.c_str(),
                sizeText(row.sourceWidth, row.sourceHeight).c_str(), sizeText(row.outWidth, row.outHeight).c_str(),
                statusText(row.ok));
    if (!row.ok) std::fprintf(stderr, "kalimo-tool: %s\n", skippedLine(row).c_str());
    if (row.ok && !row.note.empty()) std::fprintf(stderr, "kalimo-tool: %s: %s\n", row.name.c_str(), row.note.c_str());
    std::fflush(stdout);
}

// Rows arrive from the workers in any order; they are printed in list order as soon as they can be.
class RowPrinter {
public:
    void add(const PhotoRow& row) {
        std::lock_guard lock(mutex_);
        waiting_[row.index] = row;
        while (!waiting_.empty() && waiting_.begin()->first == next_) {
            printRow(waiting_.begin()->second);
            rows_.push_back(waiting_.begin()->second);
            waiting_.erase(waiting_.begin());
            ++next_;
        }
    }
    const std::vector<PhotoRow>& rows() const { return rows_; }

private:
    std::mutex mutex_;
    std::map<int, PhotoRow> waiting_;
    std::vector<PhotoRow> rows_;
    int next_ = 0;
};

int convert(const std::vector<std::string>& all) {
    ToolArgs a(std::vector<std::string>(all.begin() + 1, all.end()), kUsage,
               {{"--keep-size", "--save-bmp", "--shrink-cut", "--bg-height", "--quick-decode"},
                {"--mode", "--landscape-width", "--portrait-width", "--quality", "--height"}});
    if (!a || !a.wordCount(2, 2)) return a.fail();
    ConverterForm form;
    form.sourceDir = a.word(0);
    form.outputDir = a.word(1);
    form.keepSize = a.has("--keep-size");
    form.saveBmp = a.has("--save-bmp");
    form.shrinkCut = a.has("--shrink-cut");
    form.backgroundHeight = a.has("--bg-height");
    form.quickDecode = a.has("--quick-decode");
    if (!a.number("--quality", 1, 10, form.quality)) return a.fail();
    if (auto mode = a.text("--mode")) {
        if (*mode == "album") form.mode = ConvertMode::Album;
        else if (*mode == "web") form.mode = ConvertMode::WebPreview;
        else if (*mode == "custom") form.mode = ConvertMode::Custom;
        else return a.fail("--mode must be album, web or custom");
    }
    // Typed widths and heights go through the dialog's own checks (and its messages).
    const ConverterModeView view = converterModeView(form.mode);
    form.landscapeText = a.text("--landscape-width").value_or(view.landscapeText);
    form.portraitText = a.text("--portrait-width").value_or(view.portraitText);
    form.heightText = a.text("--height").value_or("");
    // The album and web modes set the width lists themselves, as the dialog does.
    if (form.mode != ConvertMode::Custom && (a.has("--landscape-width") || a.has("--portrait-width")))
        return a.fail("--landscape-width and --portrait-width apply to --mode custom");
    const ConverterStart start = startConversion(form);
    if (!start.ok) {
        std::fprintf(stderr, "kalimo-tool: %s\n", oneLine(start.message).c_str());
        return 1;
    }
    RowPrinter printer;
    {
        PhotoBatch batch(start.jobs, start.options, [&](const PhotoRow& row) { printer.add(row); });
        batch.start();
        batch.wait();
    }
    std::printf("%s\n", kMsgConvertDone);
    return 0;
}

int prepare(const std::vector<std::string>& all) {
    ToolArgs a(std::vector<std::string>(all.begin() + 1, all.end()), kUsage, {{"--quick-decode"}, {"--order"}});
    const std::optional<PhotoOrder> order = photoOrderOption(a);
    if (!a || !a.wordCount(1, 1)) return a.fail();
    const fs::path dir = a.word(0);
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return a.fail("not a directory: " + dir.string());
    RowPrinter printer;
    const AlbumPhotoReport report = prepareAlbumPhotos(dir, nullptr, [&](const PhotoRow& row) { printer.add(row); },
                                                        a.has("--quick-decode"), order);
    std::printf("%d converted, %d ready, %d refused\n", report.converted, report.ready, report.failed);
    // What was not used and why, after the rows, so that a long folder's outcome is read in one place.
    for (const PhotoRow& row : printer.rows())
        if (!row.ok) std::printf("skipped\t%s\n", skippedLine(row).c_str());
    if (!report.ok) {
        std::fprintf(stderr, "kalimo-tool: %s\n", oneLine(report.message).c_str());
        return 1;
    }
    std::printf("%s\n", kMsgAlbumPhotosImporting);
    const PhotoCropTable table = PhotoCropTable::load(dir / kCropTableFile);
    std::printf("%d photos\n", table.count);
    for (int i = 0; i < table.count; ++i) {
        const CropEntry& e = table.entries[std::size_t(i)];
        std::printf("%d\t%s\t%s\t%s\n", i + 1, e.file.c_str(), e.scale == 0 ? "landscape" : "portrait", e.srcText.c_str());
    }
    return 0;
}

int caption(const std::vector<std::string>& all) {
    ToolArgs a(std::vector<std::string>(all.begin() + 1, all.end()), kUsage,
               {{"--save-bmp", "--yes"}, {"--text", "--out", "--band", "--alpha", "--size", "--colour"}});
    if (!a || !a.wordCount(1, 1)) return a.fail();
    const fs::path source = a.word(0);
    const auto text = a.text("--text");
    if (!text) return a.fail("--text is needed");
    CaptionStyle style;
    style.text = *text;
    int band = kCaptionBandSliderStart, size = kCaptionSizeEntryStart;
    style.bandFactor = kCaptionAlphaSliderStart;
    if (!a.number("--band", 0, 50, band) || !a.number("--alpha", 0, 50, style.bandFactor) ||
        !a.number("--size", 1, 6, size))
        return a.fail();
    style.bandHeight = captionBandHeight(band);
    style.letterHeight = captionLetterHeight(size);
    if (auto colour = a.text("--colour")) {
        long long c[3];
        std::size_t p = 0;
        for (int k = 0; k < 3; ++k) {
            const std::size_t q = k < 2 ? colour->find(',', p) : colour->size();
            if (q == std::string::npos || !parseInt(colour->substr(p, q - p), 0, 255, c[k]))
                return a.fail("--colour must be R,G,B (each 0-255)");
            p = q + 1;
        }
        for (int k = 0; k < 3; ++k) style.colour[k] = std::uint8_t(c[k]);
    }
    // A photo of another format than JPEG keeps its own file: the captioned JPEG goes beside it.
    const fs::path target = captionSaveAsName(a.text("--out") ? fs::path(*a.text("--out")) : source);
    const bool bmp = a.has("--save-bmp"), yes = a.has("--yes");
    if (std::string check = captionSaveCheck(true, style.text); !check.empty()) {
        std::fprintf(stderr, "kalimo-tool: %s\n", check.c_str());
        return 1;
    }
    std::error_code ec;
    if (!yes && fs::exists(target, ec) && fs::equivalent(source, target, ec)) {
        int w = 0, h = 0;
        if (uprightPhotoSize(source, w, h) && captionNeedsReplaceQuestion(w, h)) {
            std::fprintf(stderr, "kalimo-tool: %s (--yes to replace it)\n", kMsgCaptionReplaceOther);
            return 1;
        }
    }
    // Lettering needs fonts, and fonts need a GUI application; no display is needed for that.
    const auto qt = makeQtApplication(QtKind::Gui);
    const CaptionResult result = captionPhotoFile(source, target, style, bmp);
    if (!result.ok) {
        std::fprintf(stderr, "kalimo-tool: %s\n", oneLine(result.message).c_str());
        return 1;
    }
    std::printf("%s\n%s\n", result.message.c_str(), target.string().c_str());
    return 0;
}

int photoCommand(const std::vector<std::string>& args) {
    const std::string sub = args.empty() ? "" : args[0];
    if (sub == "convert") return convert(args);
    if (sub == "prepare") return prepare(args);
    if (sub == "caption") return caption(args);
    return usageError("photo: convert, prepare or caption expected", kUsage);
}

}  // namespace

KALIMO_TOOL_COMMAND("photo", kUsage, photoCommand);

}  // namespace kalimo::tool
