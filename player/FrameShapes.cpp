#include "player/FrameShapes.h"

#include "player/FrameShapeFigures.h"

#include <QBrush>
#include <QColor>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kalimo {
namespace {

constexpr int kDesignSize = 1000;
constexpr std::uint16_t kWhitePixel = 0xFFFF;

// Line widths far beyond the figure only need to stay clear of integer overflow in the figure table.
int designUnits(double v) { return int(std::clamp(std::trunc(v), -1.0e6, 1.0e6)); }

void fill(QPainter* p, const std::vector<QPainterPath>& paths, const QColor& colour) {
    p->setBrush(QBrush(colour));
    for (const QPainterPath& path : paths) p->drawPath(path);
}

}  // namespace

int drawFrameShapeOn(Surface* canvas, Surface* card, int w, int h, int n, int a, int b, std::uint32_t colour,
                     Surface* second) {
    if (second && card && (second->width() != card->width() || second->height() != card->height())) {
        // Cut to another size, the shape is another drawing.
        const int status = drawFrameShapeOn(canvas, card, w, h, n, a, b, colour);
        if (status < 0) return status;
        return drawFrameShapeOn(canvas, second, w, h, n, a, b, colour);
    }
    if (!canvas || !card) return kInvalidArgument;
    w = std::min(w, card->width());
    h = std::min(h, card->height());
    if (w <= 0 || h <= 0) return kInvalidArgument;

    const double s = w * 0.001;
    const int b2 = designUnits(b / s);
    const bool pixelShape = n == 1 || n == 2;
    const int k = pixelShape ? a : designUnits(a / s);
    FrameShapeFigures figures = frameShapeFigures(n, w, h, k, b2);

    const Rect area = pixelShape ? Rect{0, 0, w, h} : Rect{0, 0, kDesignSize, kDesignSize};
    if (area.right > canvas->width() || area.bottom > canvas->height()) return kInvalidArgument;
    int status = canvas->fillRect(area, kWhitePixel);
    if (status < 0) return status;

    if (figures.known) {
        QPainter* p = canvas->beginDraw();
        if (!p) return kSurfaceBusy;
        p->setPen(Qt::NoPen);
        p->setClipRect(area.left, area.top, area.width(), area.height());
        fill(p, figures.outer, QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)));
        fill(p, figures.inner, QColor(0, 0, 0));
        canvas->endDraw();
    }

    // Black canvas pixels are the canvas key: the photo stays there; white turns into the card's key.
    for (Surface* target : {card, second}) {
        if (!target) continue;
        status = pixelShape ? copy(target, 0, 0, canvas, area, true) : stretch(target, Rect{0, 0, w, h}, canvas, area, true);
        if (status < 0) return status;
    }
    return status;
}

void drawFrameShape(PlayerEngine& engine, Surface* card, int w, int h, int n, int a, int b, std::uint32_t colour,
                    Surface* second) {
    drawFrameShapeOn(engine.pool().frameCanvas(), card, w, h, n, a, b, colour, second);
}

}  // namespace kalimo
