#include "tools/PhotoCaption.h"

#include "tools/PhotoDecode.h"

#include "core/FileIO.h"
#include "core/IniDocument.h"
#include "platform/JpegCodec.h"
#include "tools/PhotoBatch.h"
#include "tools/PhotoConvert.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace kalimo {
namespace fs = std::filesystem;

int captionBandHeight(int slider) { return std::clamp(slider, 0, 50) * 6; }

int captionLetterHeight(int sizeEntry) { return 8 + 4 * std::clamp(sizeEntry, 1, 6); }

void captionTargetSize(int width, int height, int& targetWidth, int& targetHeight) {
    targetWidth = isLandscape(width, height) ? kAlbumLandscapeWidth : kAlbumPortraitWidth;
    targetHeight = kAlbumHeight;
}

namespace {

// Byte length of the UTF-8 character at text[i]; a broken sequence counts one byte.
std::size_t charLength(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t n = 1;
    if (lead >= 0xF0 && lead < 0xF8) n = 4;
    else if (lead >= 0xE0) n = lead < 0xF0 ? 3 : 1;
    else if (lead >= 0xC0) n = 2;
    if (i + n > text.size()) return 1;
    for (std::size_t j = 1; j < n; ++j)
        if ((static_cast<unsigned char>(text[i + j]) & 0xC0) != 0x80) return 1;
    return n;
}

QFont captionFont(int height) {
    QFont font;
    // "宋体" where an alias maps it, else the installed Chinese faces.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("AR PL UMing CN"),
                      QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(std::max(1, height));
    font.setBold(true);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

}  // namespace

std::vector<std::string> breakCaptionText(std::string_view text, int maxWidth,
                                          const std::function<int(std::string_view)>& measure) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '\r' || text[i] == '\n') {
            const std::size_t skip = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
            lines.push_back(std::move(line));
            line.clear();
            i += skip;
            continue;
        }
        const std::size_t n = charLength(text, i);
        const std::string_view ch = text.substr(i, n);
        std::string wider = line;
        wider.append(ch);
        if (!line.empty() && measure(wider) > maxWidth) {
            lines.push_back(std::move(line));
            line.assign(ch);
        } else {
            line = std::move(wider);
        }
        i += n;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

void drawCaption(RgbImage& picture, const CaptionStyle& style) {
    const int W = picture.width, H = picture.height;
    const int band = std::clamp(style.bandHeight, 0, H);
    const unsigned k = unsigned(std::clamp(style.bandFactor, 0, 50));
    for (int y = H - band; y < H; ++y) {
        std::uint8_t* p = picture.row(y);
        for (int i = 0; i < W * 3; ++i) p[i] = std::uint8_t(p[i] * k / 50);
    }
    if (style.text.empty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    QImage image(picture.rgb.data(), W, H, W * 3, QImage::Format_RGB888);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    const QFont font = captionFont(style.letterHeight);
    painter.setFont(font);
    painter.setPen(QColor(style.colour[0], style.colour[1], style.colour[2]));
    const QFontMetrics metrics(font);
    const auto lines = breakCaptionText(style.text, W - 30, [&](std::string_view s) {
        return metrics.horizontalAdvance(QString::fromUtf8(s.data(), qsizetype(s.size())));
    });
    // Line n has its top at 780 − band + n·(height + 6): with no band the text lies below the picture.
    const int base = 780 - style.bandHeight + (H - 768);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const int top = base + int(n) * (style.letterHeight + 6);
        if (top >= H) break;
        painter.drawText(18, top + metrics.ascent(), QString::fromStdString(lines[n]));
    }
}

namespace {

RgbImage decodeForCaption(const fs::path& source, std::string& message, int* width = nullptr, int* height = nullptr,
                          exif::PhotoExif* fields = nullptr) {
    const std::string failed = "打开图片 " + source.string() + " 错误!";
    std::error_code ec;
    if (!fs::is_regular_file(fs::status(source, ec))) {
        message = failed;
        return {};
    }
    auto bytes = readWholeFile(source, kMaxPhotoFileBytes);
    if (!bytes) {
        message = failed;
        return {};
    }
    RgbImage picture = decodeUprightScaled(
        *bytes,
        [](int w, int h, int& tw, int& th) {
            if (w > kMaxConvertSide || h > kMaxConvertSide) return false;
            captionTargetSize(w, h, tw, th);
            return true;
        },
        nullptr, width, height);
    if (picture.width == 0) message = failed;
    if (fields) *fields = readPhotoExif(*bytes);
    return picture;
}

}  // namespace

RgbImage captionPreview(const fs::path& source, const CaptionStyle& style, std::string* message) {
    std::string text;
    RgbImage picture = decodeForCaption(source, text);
    if (picture.width == 0) {
        if (message) *message = text;
        return {};
    }
    drawCaption(picture, style);
    return picture;
}

CaptionResult captionPhotoFile(const fs::path& source, const fs::path& target, const CaptionStyle& style, bool bmp) {
    CaptionResult result;
    // A captioned album photo keeps its date taken, so that it keeps its place in a date order.
    exif::PhotoExif fields;
    RgbImage picture = decodeForCaption(source, result.message, nullptr, nullptr, &fields);
    if (picture.width == 0) return result;
    drawCaption(picture, style);
    std::vector<std::uint8_t> data;
    if (bmp) {
        data = encodeBmp(picture);
    } else if (!jpeg::encode(picture.rgb.data(), picture.width, picture.height, std::ptrdiff_t(picture.width) * 3,
                             jpeg::PixelOrder::Rgb, 90, data)) {
        result.message = "文件保存失败!  " + target.string();
        return result;
    } else {
        exif::insertApp1(data, exif::makeApp1(fields));
    }
    // Written beside the target and renamed over it: the original stays until the new one is whole.
    if (!writeFileAtomic(target, data)) {
        result.message = "文件保存失败!  " + target.string();
        return result;
    }
    result.ok = true;
    result.message = kMsgCaptionDone;
    return result;
}

std::string captionSaveCheck(bool havePicture, const std::string& text) {
    if (!havePicture) return kMsgCaptionNoPicture;
    if (text.empty()) return kMsgCaptionNoText;
    return {};
}

fs::path captionSaveAsName(const fs::path& chosen) {
    const std::string name = chosen.filename().string();
    if (name.size() >= 4 && equalsNoCase(std::string_view(name).substr(name.size() - 4), ".jpg")) return chosen;
    fs::path out = chosen;
    out += ".jpg";
    return out;
}

bool uprightPhotoSize(const fs::path& file, int& width, int& height) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::status(file, ec))) return false;
    auto bytes = readWholeFile(file, kMaxPhotoFileBytes);
    return bytes && readUprightPhotoSize(*bytes, width, height);
}

bool captionNeedsReplaceQuestion(int width, int height) {
    return !(height == kAlbumHeight && (width == kAlbumLandscapeWidth || width == kAlbumPortraitWidth));
}

}  // namespace kalimo
