// kalimo-tool photo convert|prepare|caption: the image converter, the album maker's photo
// processing and the photo captions, through the same code as their dialogs.
#include "ToolCommand.h"

#include "platform/JpegSize.h"
#include "tools/AlbumPhotoProcessing.h"
#include "tools/ImageConverterModel.h"
#include "tools/PhotoCaption.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>

namespace kalimo::tool {
namespace {
namespace fs = std::filesystem;

const char* const kUsage =
    "usage: kalimo-tool photo convert SRC OUT [--mode album|web|custom] [--landscape-width N] "
    "[--portrait-width N] [--quality 1-10] [--keep-size] [--save-bmp] [--shrink-cut] [--bg-height] [--height N]\n"
    "  kalimo-tool photo prepare DIR\n"
    "  kalimo-tool photo caption SRC --text TEXT [--out FILE] [--band 0-50] [--alpha 0-50] [--size 1-6] "
    "[--colour R,G,B] [--save-bmp] [--yes]";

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
    if (!row.ok && !row.error.empty()) std::fprintf(stderr, "kalimo-tool: %s: %s\n", row.name.c_str(), row.error.c_str());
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

int convert(const std::vector<std::string>& args) {
    if (args.size() < 3) return fail(kUsage);
    ConverterForm form;
    form.sourceDir = args[1];
    form.outputDir = args[2];
    form.landscapeText = "1024";
    form.portraitText = "576";
    bool widthsGiven = false;
    for (std::size_t i = 3; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        long long n = 0;
        if (a == "--keep-size") form.keepSize = true;
        else if (a == "--save-bmp") form.saveBmp = true;
        else if (a == "--shrink-cut") form.shrinkCut = true;
        else if (a == "--bg-height") form.backgroundHeight = true;
        else if (a == "--mode") {
            const std::string* v = value();
            if (!v) return fail("--mode needs album, web or custom");
            if (*v == "album") form.mode = ConvertMode::Album;
            else if (*v == "web") form.mode = ConvertMode::WebPreview;
            else if (*v == "custom") form.mode = ConvertMode::Custom;
            else return fail("--mode needs album, web or custom");
        } else if (a == "--landscape-width" || a == "--portrait-width" || a == "--height") {
            const std::string* v = value();
            if (!v) return fail(a + " needs a number");
            (a == "--landscape-width" ? form.landscapeText : a == "--portrait-width" ? form.portraitText : form.heightText) = *v;
            widthsGiven = widthsGiven || a != "--height";
        } else if (a == "--quality") {
            const std::string* v = value();
            if (!v || !parseInt(*v, 1, 10, n)) return fail("--quality needs a whole number 1-10");
            form.quality = int(n);
        } else {
            return fail("unknown option " + a + "\n" + kUsage);
        }
    }
    // The album and web modes set the width lists themselves, as the dialog does.
    if (form.mode != ConvertMode::Custom) {
        if (widthsGiven) return fail("--landscape-width and --portrait-width apply to --mode custom");
        const ConverterModeView view = converterModeView(form.mode);
        form.landscapeText = view.landscapeText;
        form.portraitText = view.portraitText;
    }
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

int prepare(const std::vector<std::string>& args) {
    if (args.size() != 2) return fail(kUsage);
    const fs::path dir = args[1];
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return fail("not a directory: " + dir.string());
    RowPrinter printer;
    const AlbumPhotoReport report = prepareAlbumPhotos(dir, nullptr, [&](const PhotoRow& row) { printer.add(row); });
    std::printf("%d converted, %d ready, %d refused\n", report.converted, report.ready, report.failed);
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

int caption(const std::vector<std::string>& args) {
    if (args.size() < 2) return fail(kUsage);
    const fs::path source = args[1];
    fs::path target = source;
    CaptionStyle style;
    style.bandHeight = captionBandHeight(kCaptionBandSliderStart);
    style.bandFactor = kCaptionAlphaSliderStart;
    style.letterHeight = captionLetterHeight(kCaptionSizeEntryStart);
    bool bmp = false, yes = false, haveText = false;
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& a = args[i];
        long long n = 0;
        if (a == "--save-bmp") { bmp = true; continue; }
        if (a == "--yes") { yes = true; continue; }
        if (i + 1 >= args.size()) return fail("option " + a + " needs a value");
        const std::string& v = args[++i];
        if (a == "--text") { style.text = v; haveText = true; }
        else if (a == "--out") target = captionSaveAsName(v);
        else if (a == "--band") {
            if (!parseInt(v, 0, 50, n)) return fail("--band needs a whole number 0-50");
            style.bandHeight = captionBandHeight(int(n));
        } else if (a == "--alpha") {
            if (!parseInt(v, 0, 50, n)) return fail("--alpha needs a whole number 0-50");
            style.bandFactor = int(n);
        } else if (a == "--size") {
            if (!parseInt(v, 1, 6, n)) return fail("--size needs a whole number 1-6");
            style.letterHeight = captionLetterHeight(int(n));
        } else if (a == "--colour" || a == "--color") {
            long long c[3];
            std::size_t p = 0;
            for (int k = 0; k < 3; ++k) {
                const std::size_t q = k < 2 ? v.find(',', p) : v.size();
                if (q == std::string::npos || !parseInt(v.substr(p, q - p), 0, 255, c[k])) return fail("--colour needs R,G,B (0-255)");
                p = q + 1;
            }
            for (int k = 0; k < 3; ++k) style.colour[k] = std::uint8_t(c[k]);
        } else {
            return fail("unknown option " + a + "\n" + kUsage);
        }
    }
    if (!haveText) return fail(kUsage);
    if (std::string check = captionSaveCheck(true, style.text); !check.empty()) {
        std::fprintf(stderr, "kalimo-tool: %s\n", check.c_str());
        return 1;
    }
    std::error_code ec;
    if (!yes && fs::exists(target, ec) && fs::equivalent(source, target, ec)) {
        const auto size = platform::jpegSize(source);
        if (size && captionNeedsReplaceQuestion(size->width, size->height)) {
            std::fprintf(stderr, "kalimo-tool: %s (--yes to replace it)\n", kMsgCaptionReplaceOther);
            return 1;
        }
    }
    // Lettering needs fonts, and fonts need a GUI application; no display is needed for that.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    char qtName[] = "kalimo-tool";
    char* qtArgv[] = {qtName, nullptr};
    QGuiApplication gui(qtArgc, qtArgv);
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
    return fail(kUsage);
}

}  // namespace

KALIMO_TOOL_COMMAND("photo",
                    "photo convert SRC OUT [--mode album|web|custom] [--landscape-width N] [--portrait-width N] "
                    "[--quality 1-10] [--keep-size] [--save-bmp] [--shrink-cut] [--bg-height] [--height N]  -- "
                    "convert every .jpg of SRC into OUT; one row per file, then 转换完成！\n"
                    "  kalimo-tool photo prepare DIR  -- make the album photos T__<name>.jpg of DIR and its Photo.ini\n"
                    "  kalimo-tool photo caption SRC --text TEXT [--out FILE] [--band 0-50] [--alpha 0-50] "
                    "[--size 1-6] [--colour R,G,B] [--save-bmp] [--yes]  -- burn a caption into a photo "
                    "(album size, over SRC unless --out)",
                    photoCommand);

}  // namespace kalimo::tool
