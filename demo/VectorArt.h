#pragma once
// Shapes and the supersampled-to-keyed reduction shared by the pictures the program draws itself
// (the particle sheet here, the demo art in demo/).

#include <QImage>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <algorithm>

namespace kalimo::art {

// A heart filling `r` (point at the bottom).
QPainterPath heartPath(const QRectF& r);
// A star of `points` tips between the radii `outer` and `inner`; the first tip points up, turned by
// `rotationDeg`.
QPainterPath starPath(QPointF centre, int points, double outer, double inner, double rotationDeg);

// Brings a layer painted `factor` times larger down onto `out` (RGB32, at most layer / factor in
// each direction) with a hard threshold at half coverage: a pixel at least half covered takes
// colour(r, g, b), the average colour of what covers it; every other pixel of `out` is left as it
// was (the caller fills it with its key colour). The hard edge keeps a colour key from leaving a
// fringe of blended pixels around the shapes.
template <typename Colour>
void reduceCovered(const QImage& layer, int factor, QImage& out, Colour colour) {
    const int w = std::min(out.width(), layer.width() / factor);
    const int h = std::min(out.height(), layer.height() / factor);
    const int samples = factor * factor;
    for (int y = 0; y < h; ++y) {
        QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            int a = 0, r = 0, g = 0, b = 0;
            for (int sy = 0; sy < factor; ++sy) {
                const QRgb* in = reinterpret_cast<const QRgb*>(layer.constScanLine(y * factor + sy)) + x * factor;
                for (int sx = 0; sx < factor; ++sx) {
                    a += qAlpha(in[sx]);
                    r += qRed(in[sx]);
                    g += qGreen(in[sx]);
                    b += qBlue(in[sx]);
                }
            }
            if (a * 2 < samples * 255) continue;
            o[x] = colour(std::min(255, r * 255 / a), std::min(255, g * 255 / a), std::min(255, b * 255 / a));
        }
    }
}

}  // namespace kalimo::art
