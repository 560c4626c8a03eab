#pragma once
// Drawing helpers shared by the demo art generators.

#include "demo/VectorArt.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>

#include <cstdint>

namespace kalimo::demo::paint {

inline constexpr double kPi = 3.14159265358979323846;

// A small fixed generator: the art must come out the same on every build.
struct Rng {
    std::uint32_t state;
    explicit Rng(std::uint32_t seed) : state(seed * 2654435761u + 977u) {}
    std::uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    double uniform() { return double(next() & 0xFFFFF) / double(0xFFFFF); }
    double range(double a, double b) { return a + (b - a) * uniform(); }
    int below(int n) { return n > 0 ? int(next() % std::uint32_t(n)) : 0; }
};

QColor mix(const QColor& a, const QColor& b, double t);
inline QColor lighter(const QColor& c, double t) { return mix(c, QColor(255, 255, 255), t); }
inline QColor darker(const QColor& c, double t) { return mix(c, QColor(0, 0, 0), t); }
inline QColor withAlpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c;
}
QPen roundPen(const QColor& c, double width);

using art::heartPath;
using art::starPath;

// A soft cloud of overlapping discs around `centre`, about w×h.
void cloud(QPainter& p, QPointF centre, double w, double h, Rng& rng, int alpha = 235);

// A transparent layer `factor` times the size, to be painted with antialiasing and then flattened.
QImage layer(int width, int height, int factor);
// Brings a layer down by `factor` with a hard coverage threshold: a pixel at least half covered
// takes the average colour of what covers it, moved off the key colour (white or black) so that
// the player's key cleaning keeps it; every other pixel becomes the key colour.
QImage flatten(const QImage& layer, int factor, QRgb key);

}  // namespace kalimo::demo::paint
