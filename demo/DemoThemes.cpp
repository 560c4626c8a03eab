#include "demo/DemoThemes.h"

#include "core/FileIO.h"
#include "core/TextCodec.h"
#include "demo/Paint.h"
#include "themes/PhotoIcon.h"

#include <QPainter>
#include <QPainterPath>

#include <string>

namespace kalimo::demo {

namespace fs = std::filesystem;
using namespace paint;

namespace {

constexpr int kCorner = 18;   // radius of the start page's cut-off corners
constexpr int kBorder = 26;   // width of the frame around the picture

std::vector<std::uint8_t> textBytes(const std::string& utf8) {
    const std::string stored = utf8ToGb(utf8);
    return {stored.begin(), stored.end()};
}

QPainterPath roundedPage(double w, double h, double r) {
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, w, h), r, r);
    return path;
}

// A 128 × 128 icon drawn by `draw`, as an icon file.
template <typename Draw>
std::vector<std::uint8_t> drawnIcon(Draw draw) {
    QImage image(themes::kIconSide, themes::kIconSide, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
    }
    std::vector<std::uint8_t> bgra(std::size_t(themes::kIconSide) * themes::kIconSide * 4);
    for (int y = 0; y < themes::kIconSide; ++y)
        for (int x = 0; x < themes::kIconSide; ++x) {
            const QRgb c = image.pixel(x, y);
            std::uint8_t* px = &bgra[(std::size_t(y) * themes::kIconSide + x) * 4];
            px[0] = std::uint8_t(qBlue(c));
            px[1] = std::uint8_t(qGreen(c));
            px[2] = std::uint8_t(qRed(c));
            px[3] = std::uint8_t(qAlpha(c));
        }
    return themes::writeIconFile(bgra);
}

std::vector<std::uint8_t> flowerIcon() {
    return drawnIcon([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(70, 150, 80));
        p.drawRoundedRect(QRectF(60, 64, 8, 56), 4, 4);
        for (int i = 0; i < 6; ++i) {
            p.save();
            p.translate(64, 52);
            p.rotate(i * 60);
            p.setBrush(QColor(245, 130 + 10 * i, 170));
            p.drawEllipse(QRectF(-14, -44, 28, 40));
            p.restore();
        }
        p.setBrush(QColor(255, 210, 80));
        p.drawEllipse(QPointF(64, 52), 14, 14);
    });
}

std::vector<std::uint8_t> moonIcon() {
    return drawnIcon([](QPainter& p) {
        QPainterPath moon;
        moon.addEllipse(QPointF(64, 64), 48, 48);
        QPainterPath bite;
        bite.addEllipse(QPointF(88, 48), 42, 42);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(250, 230, 150));
        p.drawPath(moon.subtracted(bite));
        p.setBrush(QColor(255, 255, 220));
        p.drawPath(starPath(QPointF(96, 92), 5, 14, 6, -90));
    });
}

std::vector<std::uint8_t> starIcon() {
    return drawnIcon([](QPainter& p) {
        p.setPen(roundPen(QColor(200, 150, 40), 4));
        p.setBrush(QColor(255, 220, 90));
        p.drawPath(starPath(QPointF(64, 66), 5, 56, 24, -90));
    });
}

// The style file stands for the theme's visual style: a short header, then the bitmap rows the
// five start-page regions are painted into, one region after the other.
struct StyleLayout {
    std::string cuts[5];
    std::size_t bytes = 0;
};
StyleLayout styleLayout(bool withStartPage) {
    StyleLayout layout;
    std::size_t target = 64;
    if (!withStartPage) {
        for (auto& cut : layout.cuts) cut = "0,0,0,0,0";
        layout.bytes = target;
        return layout;
    }
    const int W = kStartPageWidth, H = kStartPageHeight, band = 40;
    struct Region {
        int x, top, width, height;
    };
    // top band, bottom band, left and right columns, the middle
    const Region regions[5] = {{0, 0, W, band}, {0, H - band, W, band}, {0, band, band, H - 2 * band},
                               {W - band, band, band, H - 2 * band}, {band, band, W - 2 * band, H - 2 * band}};
    for (int i = 0; i < 5; ++i) {
        const Region& r = regions[i];
        layout.cuts[i] = std::to_string(target) + "," + std::to_string(r.x * 4) + "," + std::to_string(r.top) + "," +
                         std::to_string(r.width) + "," + std::to_string(r.height);
        target += std::size_t(r.height) * ((std::size_t(r.width) * 3 + 3) / 4 * 4);
    }
    layout.bytes = target;
    return layout;
}

std::vector<std::uint8_t> styleFile(const StyleLayout& layout, const std::string& title) {
    std::vector<std::uint8_t> bytes(layout.bytes, 0);
    const std::string header = "KALIMO-STYLE 1 " + utf8ToGb(title) + "\r\n";
    std::copy_n(header.begin(), std::min(header.size(), std::size_t(63)), bytes.begin());
    return bytes;
}

}  // namespace

QImage startPageFrame() {
    const int W = kStartPageWidth, H = kStartPageHeight;
    QImage image(W, H, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wood(0, 0, W, H);
    wood.setColorAt(0, QColor(120, 180, 110));
    wood.setColorAt(1, QColor(60, 130, 90));
    p.fillRect(image.rect(), wood);
    Rng rng(61);
    // Blossoms along the border.
    for (int i = 0; i < 40; ++i) {
        double x, y;
        switch (i % 4) {
        case 0: x = rng.range(0, W); y = rng.range(0, kBorder); break;
        case 1: x = rng.range(0, W); y = rng.range(H - kBorder, H); break;
        case 2: x = rng.range(0, kBorder); y = rng.range(0, H); break;
        default: x = rng.range(W - kBorder, W); y = rng.range(0, H); break;
        }
        const QColor petal = mix(QColor(250, 180, 200), QColor(255, 240, 170), rng.uniform());
        p.setPen(Qt::NoPen);
        for (int k = 0; k < 5; ++k) {
            p.save();
            p.translate(x, y);
            p.rotate(k * 72 + i * 13);
            p.setBrush(petal);
            p.drawEllipse(QRectF(-3.5, -9, 7, 9));
            p.restore();
        }
        p.setBrush(QColor(250, 210, 90));
        p.drawEllipse(QPointF(x, y), 2.5, 2.5);
    }
    p.setPen(roundPen(QColor(250, 245, 230), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(kBorder - 2, kBorder - 2, W - 2 * kBorder + 4, H - 2 * kBorder + 4), 10, 10);
    return image;
}

QImage startPageMask() {
    const int W = kStartPageWidth, H = kStartPageHeight;
    QImage image(W, H, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));  // the key colour outside the rounded page
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 255));  // blue 255: the frame covers
    p.drawPath(roundedPage(W, H, kCorner));
    // The window where the picture shows, with a soft edge.
    for (int step = 0; step < 6; ++step) {
        const int inset = kBorder + step;
        const int blue = 255 - (step + 1) * 255 / 6;
        p.setBrush(QColor(0, 0, blue));
        p.drawRoundedRect(QRectF(inset, inset, W - 2 * inset, H - 2 * inset), 10, 10);
    }
    return image;
}

WriteResult writeThemeFolder(const ThemeSample& sample, const fs::path& dir) {
    WriteResult result;
    const bool xp = sample.themeClass == 51;
    const std::string title = sample.title;
    const StyleLayout layout = styleLayout(xp);
    std::string settings = "[THEME]\r\nTITLE=" + title + "\r\nKEY_COLOR=255,0,255\r\nW=" + std::to_string(kStartPageWidth) +
                           "\r\nH=" + std::to_string(kStartPageHeight) + "\r\n";
    const char* keys[5] = {"CUT_TOP", "CUT_BUTTOM", "CUT_LEFT", "CUT_RIGHT", "CUT_MID"};
    for (int i = 0; i < 5; ++i) settings += std::string(keys[i]) + "=" + layout.cuts[i] + "\r\n";
    const std::string description = "; " + title + " - Kalimo\r\n[Theme]\r\nDisplayName=" + title +
                                    " 站长主题\r\n\r\n[Control Panel\\Desktop]\r\nWallpaper=%ResourceDir%\\Themes\\" + title +
                                    "\\WallPapers\\wallPaper.jpg\r\nTileWallpaper=0\r\nWallpaperStyle=10\r\n\r\n"
                                    "[VisualStyles]\r\nPath=%ResourceDir%\\Themes\\" + title + "\\" + title +
                                    ".msstyles\r\nColorStyle=NormalColor\r\nSize=NormalSize\r\n";
    if (!writeDemoFile(dir / "theme.ini", textBytes(settings), result) ||
        !writeDemoFile(dir / "style.msstyles", styleFile(layout, title), result) ||
        !writeDemoFile(dir / "description.theme", textBytes(description), result) ||
        !writeDemoFile(dir / "wallpaper.jpg", encodeJpeg(background(xp ? 4 : 3), 90), result))
        return result;
    if (xp) {
        if (!writeDemoFile(dir / "mask.jpg", encodeJpeg(startPageMask(), 100), result) ||
            !writeDemoFile(dir / "frame.jpg", encodeJpeg(startPageFrame(), 95), result) ||
            !writeDemoFile(dir / "ico" / "flower.ico", flowerIcon(), result) || !writeDemoFile(dir / "ico" / "star.ico", starIcon(), result))
            return result;
    } else {
        if (!writeDemoFile(dir / "ico" / "moon.ico", moonIcon(), result) || !writeDemoFile(dir / "ico" / "star.ico", starIcon(), result) ||
            !writeDemoFile(dir / "en-US" / (title + ".msstyles.mui"), textBytes("KALIMO-STYLE-TEXT " + title + "\r\n"), result))
            return result;
    }
    return result;
}

}  // namespace kalimo::demo
