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
    QImage out(big.width() / factor, big.height() / factor, QImage::Format_RGB32);
    out.fill(key);
    const bool whiteKey = qRed(key) > 128;
    art::reduceCovered(big, factor, out, [whiteKey](int r, int g, int b) {
        if (whiteKey) {
            // Pixels this light are turned into the key by the player's cleaning.
            if (r >= 226 && g >= 226 && b >= 226) r = g = b = 222;
        } else if (r < 30 && g < 30 && b < 30) {
            r = g = b = 30;
        }
        return qRgb(r, g, b);
    });
    return out;
}

}  // namespace kalimo::demo::paint
