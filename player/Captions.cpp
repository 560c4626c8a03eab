#include "player/Captions.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace kalimo {
namespace {

constexpr char kKaiFamily[] = "AR PL UKai CN";
constexpr char kHeiFamily[] = "WenQuanYi Micro Hei";
constexpr int kDefaultPixelHeight = 16;   // a height of 0 asks for the default size
constexpr QRgb kShadowGrey = 0xFFAAAAAA;

// Design face names that want a brush-style face rather than the plain sans fallback.
constexpr std::array<std::string_view, 22> kKaiFaces = {
    "楷体", "楷体_GB2312", "KaiTi", "KaiTi_GB2312", "华文楷体", "STKaiti", "华文行楷", "STXingkai",
    "华文新魏", "STXinwei", "华文隶书", "STLiti", "隶书", "LiSu", "方正舒体", "FZShuTi", "方正姚体",
    "FZYaoTi", "华文彩云", "STCaiyun", "华文琥珀", "STHupo"};

// Byte length of the UTF-8 character starting at text[i]; a broken sequence counts one byte.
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

QFont captionFont(const CaptionLine& caption) {
    QFont font;
    QStringList families;
    for (const std::string& f : captionFontFamilies(caption.faceName)) families << QString::fromStdString(f);
    font.setFamilies(families);
    const int cell = caption.height > 0 ? caption.height : kDefaultPixelHeight;
    font.setPixelSize(cell);
    font.setWeight(caption.weight > 0 ? QFont::Weight(std::clamp<int>(caption.weight, 1, 1000)) : QFont::Normal);
    font.setItalic(caption.italic != 0);
    font.setUnderline(caption.underline != 0);
    font.setStrikeOut(caption.strikeOut != 0);
    // Letters must not fade into the black key at their edges.
    font.setStyleStrategy(QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    // The height is the font's whole cell (ascent + descent), not its em size.
    const int measured = QFontMetrics(font).height();
    if (measured > cell) font.setPixelSize(std::max(1, int(std::lround(double(cell) * cell / measured))));
    return font;
}

}  // namespace

std::vector<std::string> captionFontFamilies(std::string_view faceName) {
    std::vector<std::string> families;
    if (!faceName.empty()) families.emplace_back(faceName);
    if (std::find(kKaiFaces.begin(), kKaiFaces.end(), faceName) != kKaiFaces.end()) families.emplace_back(kKaiFamily);
    families.emplace_back(kHeiFamily);
    return families;
}

CaptionOffset captionEffectOffset(int effect, int textHeight) {
    const int m = textHeight < 56 ? 1 : 2;
    switch (effect) {
    case 0: return {0, 0, false};
    case 1: return {-m, m, true};
    case 2: return {m, m, true};
    case 3: return {m + 1, m + 1, true};
    case 4: return {-m, -m, true};
    default: return {0, 0, true};   // hidden under the letters
    }
}

std::vector<std::string> breakCaptionLines(std::string_view text, int width,
                                           const std::function<int(std::string_view)>& measure) {
    std::vector<std::string> lines;
    std::string current;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t n = charLength(text, i);
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(current));
            current.clear();
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            continue;
        }
        std::string candidate = current;
        candidate.append(text.substr(i, n));
        const bool fits = measure(candidate) < width;
        if (fits || current.empty()) {
            // A character too wide for the box even alone keeps a line of its own instead of
            // producing empty lines for ever.
            current = std::move(candidate);
            i += n;
            if (!fits) {
                lines.push_back(std::move(current));
                current.clear();
            }
        } else {
            lines.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) lines.push_back(std::move(current));
    return lines;
}

int renderCaptionInto(Surface* target, const CaptionLine& caption, int boxWidth, int boxHeight) {
    if (!target) return kInvalidArgument;
    // Fonts live in the GUI application; a headless caller gets no letters rather than a crash.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return kNotImplemented;
    if (caption.text.empty() || boxHeight <= 0) return kSurfaceOk;

    const QFont font = captionFont(caption);
    const QFontMetrics metrics(font);
    const int textHeight = metrics.height();
    const int step = textHeight + caption.lineSpacing;
    const auto lines = breakCaptionLines(caption.text, boxWidth, [&metrics](std::string_view s) {
        return metrics.horizontalAdvance(QString::fromUtf8(s.data(), qsizetype(s.size())));
    });

    std::size_t shown = 0;
    while (shown < lines.size() && static_cast<long long>(shown) * step < std::min(boxHeight, target->height())) ++shown;
    if (shown == 0) return kSurfaceOk;
    const long long bottom = static_cast<long long>(shown - 1) * step + textHeight + 4;
    const int layerHeight = int(std::min<long long>(bottom, target->height()));

    // Qt's raster engine garbles aliased glyphs drawn straight into 16-bit images, so the letters
    // go onto a 32-bit layer first and only its covered pixels are written into the surface.
    // Only the box's width is ever revealed; a little more keeps italic overhangs.
    const int layerWidth = std::min(target->width(), std::max(boxWidth, 1) + 8);
    QImage layer(layerWidth, layerHeight, QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull()) return kOutOfMemory;
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.setFont(font);
        p.setBackgroundMode(Qt::TransparentMode);
        const auto colour = static_cast<std::uint32_t>(caption.colour);
        const QColor ink(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
        const CaptionOffset shadow = captionEffectOffset(caption.effect, textHeight);
        const int ascent = metrics.ascent();
        for (std::size_t k = 0; k < shown; ++k) {
            const int y = int(k) * step;
            const QString line = QString::fromStdString(lines[k]);
            if (shadow.drawn) {
                p.setPen(QColor::fromRgb(kShadowGrey));
                p.drawText(shadow.dx, y + shadow.dy + ascent, line);
            }
            p.setPen(ink);
            p.drawText(0, y + ascent, line);
        }
    }

    if (!target->lock()) return kSurfaceBusy;
    for (int y = 0; y < layerHeight; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        std::uint16_t* dst = target->row(y);
        for (int x = 0; x < layer.width(); ++x)
            if (qAlpha(src[x]) >= 128) dst[x] = toPixel565(std::uint8_t(qRed(src[x])), std::uint8_t(qGreen(src[x])),
                                                          std::uint8_t(qBlue(src[x])));
    }
    target->unlock();
    return kSurfaceOk;
}

void renderCaption(PlayerEngine& engine, const ScreenRecord& screen) {
    renderCaptionInto(engine.pool().caption(), screen.caption, screen.contentDisplay.w, screen.contentDisplay.h);
}

}  // namespace kalimo
