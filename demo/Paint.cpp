#include "demo/Paint.h"

#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace kalimo::demo::paint {

QColor mix(const QColor& a, const QColor& b, double t) {
    auto m = [t](int x, int y) { return std::clamp(int(std::lround(x + (y - x) * t)), 0, 255); };
    return QColor(m(a.red(), b.red()), m(a.green(), b.green()), m(a.blue(), b.blue()), m(a.alpha(), b.alpha()));
}

QPen roundPen(const QColor& c, double width) {
    QPen p(c, width);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

QPainterPath heartPath(const QRectF& r) {
    auto pt = [&r](double x, double y) { return QPointF(r.left() + x * r.width(), r.top() + y * r.height()); };
    QPainterPath path;
    path.moveTo(pt(0.5, 0.24));
    path.cubicTo(pt(0.5, 0.08), pt(0.36, 0.0), pt(0.24, 0.0));
    path.cubicTo(pt(0.08, 0.0), pt(0.0, 0.14), pt(0.0, 0.31));
    path.cubicTo(pt(0.0, 0.56), pt(0.26, 0.72), pt(0.5, 0.97));
    path.cubicTo(pt(0.74, 0.72), pt(1.0, 0.56), pt(1.0, 0.31));
    path.cubicTo(pt(1.0, 0.14), pt(0.92, 0.0), pt(0.76, 0.0));
    path.cubicTo(pt(0.64, 0.0), pt(0.5, 0.08), pt(0.5, 0.24));
    path.closeSubpath();
    return path;
}

QPainterPath starPath(QPointF c, int points, double outer, double inner, double rotationDeg) {
    QPolygonF poly;
    for (int i = 0; i < points * 2; ++i) {
        const double a = (rotationDeg - 90.0 + i * 180.0 / points) * kPi / 180.0;
        const double r = (i % 2 == 0) ? outer : inner;
        poly << QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
    }
    QPainterPath path;
    path.addPolygon(poly);
    path.closeSubpath();
    return path;
}

void cloud(QPainter& p, QPointF centre, double w, double h, Rng& rng, int alpha) {
    p.save();
    p.setPen(Qt::NoPen);
    QPainterPath body;
    const int puffs = 7;
    for (int i = 0; i < puffs; ++i) {
        const double t = double(i) / (puffs - 1);
        const double r = h * (0.35 + 0.3 * std::sin(t * kPi)) * rng.range(0.85, 1.15);
        const QPointF c(centre.x() - w / 2 + t * w, centre.y() + h * 0.15 - r * 0.35);
        body.addEllipse(c, r * 1.15, r);
    }
    body.addRoundedRect(QRectF(centre.x() - w / 2, centre.y() - h * 0.1, w, h * 0.45), h * 0.2, h * 0.2);
    body.setFillRule(Qt::WindingFill);
    QLinearGradient g(QPointF(0, centre.y() - h * 0.6), QPointF(0, centre.y() + h * 0.4));
    g.setColorAt(0, QColor(255, 255, 255, alpha));
    g.setColorAt(1, QColor(214, 224, 238, alpha));
    p.setBrush(g);
    p.drawPath(body.simplified());
    p.restore();
}

QImage layer(int width, int height, int factor) {
    QImage img(width * factor, height * factor, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

QImage flatten(const QImage& big, int factor, QRgb key) {
    const int w = big.width() / factor, h = big.height() / factor;
    QImage out(w, h, QImage::Format_RGB32);
    out.fill(key);
    const int samples = factor * factor;
    const bool whiteKey = qRed(key) > 128;
    for (int y = 0; y < h; ++y) {
        QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            int a = 0, r = 0, g = 0, b = 0;
            for (int sy = 0; sy < factor; ++sy) {
                const QRgb* in = reinterpret_cast<const QRgb*>(big.constScanLine(y * factor + sy)) + x * factor;
                for (int sx = 0; sx < factor; ++sx) {
                    a += qAlpha(in[sx]);
                    r += qRed(in[sx]);
                    g += qGreen(in[sx]);
                    b += qBlue(in[sx]);
                }
            }
            if (a * 2 < samples * 255) continue;
            int cr = std::min(255, r * 255 / a), cg = std::min(255, g * 255 / a), cb = std::min(255, b * 255 / a);
            if (whiteKey) {
                // Pixels this light are turned into the key by the player's cleaning.
                if (cr >= 226 && cg >= 226 && cb >= 226) cr = cg = cb = 222;
            } else if (cr < 30 && cg < 30 && cb < 30) {
                cr = cg = cb = 30;
            }
            o[x] = qRgb(cr, cg, cb);
        }
    }
    return out;
}

}  // namespace kalimo::demo::paint
