// The particle sheet, drawn from vector shapes. Each row is painted with antialiasing at four times
// the size onto a transparent layer and then brought down to 40×40 cells with a hard coverage
// threshold: a pixel is either a sprite colour (never one that turns black in 5-6-5) or exactly
// black, so the colour key cuts the sprites cleanly while their insides keep smooth shading.

#include "demo/SpriteSheet.h"

#include "demo/VectorArt.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace kalimo {

namespace {

constexpr int kSuper = 4;          // supersampling factor
constexpr double kPi = 3.14159265358979323846;

// A small fixed generator: the sheet must be the same on every run.
struct Rng {
    std::uint32_t state;
    explicit Rng(std::uint32_t seed) : state(seed * 2654435761u + 12345u) {}
    std::uint32_t next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    double uniform() { return double(next() & 0xFFFF) / 65535.0; }
    double range(double a, double b) { return a + (b - a) * uniform(); }
};

QColor mix(const QColor& a, const QColor& b, double t) {
    auto m = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(m(a.red(), b.red()), m(a.green(), b.green()), m(a.blue(), b.blue()), m(a.alpha(), b.alpha()));
}
QColor lighter(const QColor& c, double t) { return mix(c, QColor(255, 255, 255), t); }
QColor darker(const QColor& c, double t) { return mix(c, QColor(0, 0, 0), t); }

QPen pen(const QColor& c, double width) {
    QPen p(c, width);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

// A shaded sphere: light comes from the upper left.
QRadialGradient sphereGradient(QPointF c, double r, const QColor& base) {
    QRadialGradient g(c, r, QPointF(c.x() - r * 0.38, c.y() - r * 0.42));
    g.setColorAt(0.0, lighter(base, 0.7));
    g.setColorAt(0.3, base);
    g.setColorAt(1.0, darker(base, 0.45));
    return g;
}

void shine(QPainter& p, QPointF c, double rx, double ry, int alpha = 210) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, alpha));
    p.drawEllipse(c, rx, ry);
}

using art::heartPath;
using art::starPath;

// Rotates the painter about the cell centre.
void turn(QPainter& p, double degrees, QPointF centre = QPointF(20, 20)) {
    p.translate(centre);
    p.rotate(degrees);
    p.translate(-centre);
}

// ---- row 0: snowflakes ----------------------------------------------------------------------

void snowflake(QPainter& p, int v, Rng& rng) {
    const double radius = 12.5 + (v % 4) * 1.6;
    const int design = v % 5;
    const QColor core = (v % 3 == 1) ? QColor(214, 236, 255) : QColor(250, 252, 255);
    const QColor edge = (v % 2) ? QColor(96, 150, 214) : QColor(120, 170, 225);
    turn(p, rng.range(0, 60));
    QPainterPath arms;
    const QPointF c(20, 20);
    for (int k = 0; k < 6; ++k) {
        const QTransform t = QTransform().translate(c.x(), c.y()).rotate(k * 60.0);
        auto line = [&](double x1, double y1, double x2, double y2) {
            arms.moveTo(t.map(QPointF(x1, y1)));
            arms.lineTo(t.map(QPointF(x2, y2)));
        };
        auto branch = [&](double at, double len) {
            const double dx = len * std::cos(60.0 * kPi / 180.0), dy = len * std::sin(60.0 * kPi / 180.0);
            line(0, -at, dy, -at - dx);
            line(0, -at, -dy, -at - dx);
        };
        line(0, 0, 0, -radius);
        switch (design) {
        case 0: branch(radius * 0.55, radius * 0.36); break;
        case 1: branch(radius * 0.38, radius * 0.3); branch(radius * 0.7, radius * 0.22); break;
        case 2: branch(radius * 0.78, radius * 0.2); break;
        case 3: branch(radius * 0.5, radius * 0.25); break;
        default: branch(radius * 0.3, radius * 0.34); branch(radius * 0.55, radius * 0.26); branch(radius * 0.78, radius * 0.16); break;
        }
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(edge, 3.4));
    p.drawPath(arms);
    if (design == 2 || design == 3) {
        p.setBrush(edge);
        p.drawEllipse(c, radius * 0.3, radius * 0.3);
    }
    if (design == 3) {
        for (int k = 0; k < 6; ++k) {
            const double a = (k * 60.0 - 90.0) * kPi / 180.0;
            p.drawEllipse(QPointF(c.x() + radius * std::cos(a), c.y() + radius * std::sin(a)), 2.2, 2.2);
        }
    }
    p.setPen(pen(core, 1.7));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arms);
    if (design == 2 || design == 3) {
        p.setPen(Qt::NoPen);
        p.setBrush(core);
        p.drawPath(starPath(c, 6, radius * 0.26, radius * 0.2, 30));
    }
    if (design == 3) {
        p.setBrush(core);
        for (int k = 0; k < 6; ++k) {
            const double a = (k * 60.0 - 90.0) * kPi / 180.0;
            p.drawEllipse(QPointF(c.x() + radius * std::cos(a), c.y() + radius * std::sin(a)), 1.3, 1.3);
        }
    }
}

// ---- row 1: autumn leaves -------------------------------------------------------------------

QPainterPath mapleLeaf() {
    // Right half from the top tip down to the stem, mirrored for the left half; unit coordinates.
    static const double half[][2] = {{0.0, -1.0},  {0.13, -0.66}, {0.36, -0.78}, {0.3, -0.42},
                                     {0.74, -0.6}, {0.63, -0.32}, {0.98, -0.18}, {0.56, 0.1},
                                     {0.64, 0.3},  {0.26, 0.24},  {0.06, 0.48}};
    QPolygonF poly;
    for (const auto& q : half) poly << QPointF(q[0], q[1]);
    for (int i = int(std::size(half)) - 1; i >= 1; --i) poly << QPointF(-half[i][0], half[i][1]);
    QPainterPath path;
    path.addPolygon(poly);
    path.closeSubpath();
    return path;
}

QPainterPath oakLeaf() {
    QPainterPath path;
    const int n = 120;
    for (int i = 0; i <= n; ++i) {
        const double t = 2 * kPi * i / n;
        const double lobes = 1.0 + 0.16 * std::cos(7 * t);
        const double x = 0.52 * std::sin(t) * lobes;
        const double y = -0.92 * std::cos(t) * (0.9 + 0.1 * lobes);
        if (i == 0) path.moveTo(x, y);
        else path.lineTo(x, y);
    }
    path.closeSubpath();
    return path;
}

QPainterPath almondLeaf() {
    QPainterPath path;
    path.moveTo(0, -1.0);
    path.cubicTo(0.55, -0.6, 0.55, 0.35, 0, 0.62);
    path.cubicTo(-0.55, 0.35, -0.55, -0.6, 0, -1.0);
    return path;
}

QPainterPath ginkgoLeaf() {
    QPainterPath path;
    path.moveTo(0, 0.45);
    path.cubicTo(-0.2, 0.1, -0.95, -0.2, -0.9, -0.55);
    path.cubicTo(-0.6, -0.95, -0.2, -0.8, -0.04, -0.62);
    path.lineTo(0, -0.4);
    path.lineTo(0.04, -0.62);
    path.cubicTo(0.2, -0.8, 0.6, -0.95, 0.9, -0.55);
    path.cubicTo(0.95, -0.2, 0.2, 0.1, 0, 0.45);
    return path;
}

void leaf(QPainter& p, int v, Rng& rng) {
    static const QColor colours[10] = {{206, 42, 30},  {232, 118, 22}, {236, 184, 34}, {150, 84, 38}, {196, 196, 52},
                                       {170, 24, 48},  {240, 200, 40}, {214, 96, 28},  {214, 60, 36}, {226, 150, 30}};
    const int shape[10] = {0, 0, 0, 1, 2, 0, 3, 1, 2, 0};
    const QColor base = colours[v];
    turn(p, rng.range(-50, 50));
    p.translate(20, 21);
    p.scale(17.5, 17.5);
    QPainterPath outline;
    switch (shape[v]) {
    case 0: outline = mapleLeaf(); break;
    case 1: outline = oakLeaf(); break;
    case 2: outline = almondLeaf(); break;
    default: outline = ginkgoLeaf(); break;
    }
    QLinearGradient g(QPointF(-0.7, -0.9), QPointF(0.7, 0.6));
    g.setColorAt(0, lighter(base, 0.25));
    g.setColorAt(1, darker(base, 0.3));
    p.setBrush(g);
    p.setPen(pen(darker(base, 0.45), 0.06));
    p.drawPath(outline);
    // Veins and stem.
    p.setPen(pen(darker(base, 0.35), 0.06));
    p.drawLine(QPointF(0, 0.95), QPointF(0, shape[v] == 3 ? 0.4 : -0.75));
    if (shape[v] == 0) {
        p.drawLine(QPointF(0, 0.3), QPointF(0.62, -0.5));
        p.drawLine(QPointF(0, 0.3), QPointF(-0.62, -0.5));
        p.drawLine(QPointF(0, 0.35), QPointF(0.75, -0.12));
        p.drawLine(QPointF(0, 0.35), QPointF(-0.75, -0.12));
    } else if (shape[v] != 3) {
        for (int i = 0; i < 3; ++i) {
            const double y = 0.3 - i * 0.35;
            p.drawLine(QPointF(0, y), QPointF(0.3, y - 0.25));
            p.drawLine(QPointF(0, y), QPointF(-0.3, y - 0.25));
        }
    } else {
        for (int i = -2; i <= 2; ++i) p.drawLine(QPointF(0, 0.35), QPointF(i * 0.3, -0.6));
    }
}

// ---- row 2: stars ---------------------------------------------------------------------------

void star(QPainter& p, int v, Rng& rng) {
    static const QColor colours[10] = {{255, 206, 40}, {255, 236, 90}, {228, 232, 246}, {255, 130, 186}, {120, 190, 255},
                                       {150, 230, 90}, {255, 160, 50}, {190, 140, 255}, {90, 230, 230}, {255, 90, 80}};
    const QColor base = colours[v];
    const QPointF c(20, 20);
    QPainterPath path;
    const double rot = rng.range(-18, 18);
    if (v == 6 || v == 7) path = starPath(c, 4, 18, 5.5, rot * 0.5);
    else if (v == 8) path = starPath(c, 6, 17, 9, rot);
    else if (v == 2) path = starPath(c, 5, 18, 6.8, rot);
    else path = starPath(c, 5, 17.5 - (v % 3), 8.2, rot);
    QRadialGradient g(c, 18, QPointF(17, 16));
    g.setColorAt(0, lighter(base, 0.8));
    g.setColorAt(0.45, base);
    g.setColorAt(1, darker(base, 0.35));
    p.setBrush(g);
    p.setPen(v == 9 ? pen(lighter(base, 0.5), 2.2) : pen(darker(base, 0.4), 1.0));
    p.drawPath(path);
    if (v == 0 || v == 3 || v == 5) shine(p, QPointF(17, 16), 2.6, 1.8, 200);
    if (v == 6 || v == 7) {
        p.setBrush(QColor(255, 255, 250));
        p.setPen(Qt::NoPen);
        p.drawEllipse(c, 3, 3);
    }
}

// ---- row 3: balloons ------------------------------------------------------------------------

void balloon(QPainter& p, int v, Rng& rng) {
    static const QColor colours[10] = {{226, 36, 48},  {40, 120, 228}, {46, 178, 76}, {250, 200, 30}, {240, 100, 170},
                                       {146, 70, 200}, {250, 130, 30}, {30, 190, 200}, {210, 40, 120}, {230, 30, 60}};
    const QColor base = colours[v];
    turn(p, rng.range(-12, 12), QPointF(20, 36));
    const double sway = rng.range(-4, 4);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(QColor(200, 200, 200), 1.1));
    QPainterPath string;
    string.moveTo(20, 30);
    string.cubicTo(20 + sway, 33, 20 - sway, 35, 20 + sway * 0.5, 38.5);
    p.drawPath(string);
    p.setPen(Qt::NoPen);
    p.setBrush(darker(base, 0.2));
    p.drawPolygon(QPolygonF({QPointF(20, 27.5), QPointF(17.8, 31), QPointF(22.2, 31)}));
    if (v == 9) {
        const QPainterPath h = heartPath(QRectF(6, 3, 28, 26));
        QRadialGradient g(QPointF(20, 14), 16, QPointF(13, 9));
        g.setColorAt(0, lighter(base, 0.6));
        g.setColorAt(0.35, base);
        g.setColorAt(1, darker(base, 0.4));
        p.setBrush(g);
        p.drawPath(h);
        shine(p, QPointF(12.5, 10), 2.6, 3.6, 170);
        return;
    }
    const QPointF c(20, 15.5);
    p.setBrush(sphereGradient(c, 14, base));
    p.drawEllipse(c, 11.2, 13.4);
    shine(p, QPointF(15.5, 9.5), 2.4, 3.8, 170);
    if (v == 7) {  // a smiling balloon
        p.setPen(pen(darker(base, 0.55), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(15, 13, 10, 8), 200 * 16, 140 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(darker(base, 0.55));
        p.drawEllipse(QPointF(16.8, 12.5), 1.1, 1.5);
        p.drawEllipse(QPointF(23.2, 12.5), 1.1, 1.5);
    }
}

// ---- row 4: glass balls ---------------------------------------------------------------------

void glassBall(QPainter& p, int v, Rng& rng) {
    static const QColor colours[10] = {{220, 30, 40},  {30, 110, 230}, {40, 170, 70}, {240, 190, 20}, {170, 60, 210},
                                       {240, 90, 150}, {20, 180, 190}, {250, 120, 20}, {90, 200, 60}, {80, 90, 230}};
    const QPointF c(20, 20);
    const double r = 15.5 - (v % 3) * 0.8;
    if (v < 6) {
        p.setPen(Qt::NoPen);
        p.setBrush(sphereGradient(c, r, colours[v]));
        p.drawEllipse(c, r, r);
    } else {
        // Striped balls: coloured segments under a shading layer.
        const QColor second = colours[(v + 3) % 10], third = QColor(250, 246, 236);
        const double start = rng.range(0, 360);
        p.setPen(Qt::NoPen);
        for (int k = 0; k < 6; ++k) {
            p.setBrush(k % 3 == 0 ? colours[v] : (k % 3 == 1 ? second : third));
            p.drawPie(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), int((start + k * 60) * 16), 60 * 16);
        }
        QRadialGradient shade(c, r, QPointF(c.x() - r * 0.4, c.y() - r * 0.4));
        shade.setColorAt(0, QColor(255, 255, 255, 90));
        shade.setColorAt(0.5, QColor(0, 0, 0, 0));
        shade.setColorAt(1, QColor(0, 0, 0, 120));
        p.setBrush(shade);
        p.drawEllipse(c, r, r);
    }
    shine(p, QPointF(c.x() - r * 0.4, c.y() - r * 0.45), r * 0.26, r * 0.17, 230);
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawEllipse(QPointF(c.x() + r * 0.38, c.y() + r * 0.45), r * 0.18, r * 0.1);
}

// ---- row 5: hearts --------------------------------------------------------------------------

void heart(QPainter& p, int v, Rng& rng) {
    static const QColor colours[10] = {{226, 30, 50},  {250, 110, 160}, {200, 40, 150}, {246, 60, 90}, {160, 70, 210},
                                       {255, 140, 120}, {230, 40, 40},  {250, 90, 140}, {250, 60, 120}, {210, 20, 60}};
    const QColor base = colours[v];
    turn(p, rng.range(-20, 20));
    auto solid = [&](const QRectF& r, const QColor& c) {
        QRadialGradient g(r.center(), r.width() * 0.7, QPointF(r.left() + r.width() * 0.28, r.top() + r.height() * 0.25));
        g.setColorAt(0, lighter(c, 0.55));
        g.setColorAt(0.4, c);
        g.setColorAt(1, darker(c, 0.35));
        p.setBrush(g);
        p.setPen(pen(darker(c, 0.4), 0.9));
        p.drawPath(heartPath(r));
        shine(p, QPointF(r.left() + r.width() * 0.26, r.top() + r.height() * 0.24), r.width() * 0.08,
              r.height() * 0.06, 200);
    };
    if (v == 7) {
        solid(QRectF(3, 4, 20, 19), lighter(base, 0.15));
        solid(QRectF(15, 16, 21, 20), base);
    } else if (v == 8) {
        p.setBrush(Qt::NoBrush);
        p.setPen(pen(base, 3.6));
        p.drawPath(heartPath(QRectF(6, 6, 28, 27)));
        p.setPen(pen(lighter(base, 0.5), 1.2));
        p.drawPath(heartPath(QRectF(6, 6, 28, 27)));
    } else if (v == 9) {
        solid(QRectF(6, 6, 28, 27), base);
        p.setPen(pen(QColor(230, 190, 60), 1.8));
        p.drawLine(QPointF(3, 31), QPointF(37, 9));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 190, 60));
        p.drawPolygon(QPolygonF({QPointF(38, 8), QPointF(32, 9), QPointF(35.5, 13)}));
        p.setBrush(QColor(240, 240, 240));
        p.drawPolygon(QPolygonF({QPointF(3, 31), QPointF(2, 35.5), QPointF(6.5, 32.5), QPointF(7, 29)}));
    } else {
        const double s = 30 - (v % 3) * 2.0;
        solid(QRectF(20 - s / 2, 20.5 - s / 2, s, s * 0.95), base);
        if (v == 6) {
            p.setBrush(Qt::NoBrush);
            p.setPen(pen(QColor(255, 236, 240), 1.3));
            p.drawPath(heartPath(QRectF(20 - s / 2 + 3.5, 20.5 - s / 2 + 3.5, s - 7, s * 0.95 - 7)));
        }
    }
}

// ---- row 6: music notes ---------------------------------------------------------------------

void noteHead(QPainterPath& path, QPointF c, bool hollow) {
    QPainterPath head;
    head.addEllipse(QPointF(0, 0), 6.0, 4.3);
    if (hollow) {
        QPainterPath hole;
        hole.addEllipse(QPointF(0, 0), 3.4, 1.7);
        head = head.subtracted(hole);
    }
    path.addPath(QTransform().translate(c.x(), c.y()).rotate(-24).map(head));
}

void musicNote(QPainter& p, int v, Rng& rng) {
    static const QColor colours[10] = {{240, 60, 70},  {250, 150, 30}, {240, 210, 40}, {70, 190, 80}, {40, 170, 220},
                                       {90, 100, 240}, {180, 80, 220}, {240, 90, 170}, {30, 200, 170}, {250, 110, 60}};
    const QColor base = colours[v];
    turn(p, rng.range(-15, 15));
    QPainterPath shape;
    const int kind = v % 5;
    auto stem = [&](double x, double yBottom, double yTop) { shape.addRect(QRectF(x - 1.3, yTop, 2.6, yBottom - yTop)); };
    if (kind == 0 || kind == 1 || kind == 4) {
        noteHead(shape, QPointF(15, 31), kind == 4);
        stem(20.2, 30, 6);
        if (kind == 1) {
            QPainterPath flag;
            flag.moveTo(18.5, 6);
            flag.cubicTo(21, 11, 29, 12, 27, 22);
            flag.cubicTo(26.5, 16, 23, 14.5, 20.7, 14);
            flag.lineTo(20.7, 6);
            flag.closeSubpath();
            shape.addPath(flag);
        }
    } else {
        noteHead(shape, QPointF(10, 32), false);
        noteHead(shape, QPointF(27, 28), false);
        stem(14.6, 31, 8);
        stem(31.6, 27, 4);
        QPolygonF beam({QPointF(13.5, 8.5), QPointF(32.7, 4.5), QPointF(32.7, 9.5), QPointF(13.5, 13.5)});
        shape.addPolygon(beam);
        shape.closeSubpath();
        if (kind == 3) {
            QPolygonF beam2({QPointF(13.5, 16), QPointF(32.7, 12), QPointF(32.7, 16), QPointF(13.5, 20)});
            shape.addPolygon(beam2);
            shape.closeSubpath();
        }
    }
    shape.setFillRule(Qt::WindingFill);
    const QPainterPath solid = shape.simplified();
    QLinearGradient g(QPointF(6, 4), QPointF(34, 36));
    g.setColorAt(0, lighter(base, 0.35));
    g.setColorAt(1, darker(base, 0.15));
    p.setPen(pen(darker(base, 0.5), 1.3));
    p.setBrush(g);
    p.drawPath(solid);
}

// ---- row 7: Christmas things ----------------------------------------------------------------

void bow(QPainter& p, QPointF c, double s, const QColor& colour) {
    p.setPen(pen(darker(colour, 0.35), 0.8));
    p.setBrush(colour);
    p.drawPolygon(QPolygonF({c, QPointF(c.x() - s, c.y() - s * 0.6), QPointF(c.x() - s, c.y() + s * 0.6)}));
    p.drawPolygon(QPolygonF({c, QPointF(c.x() + s, c.y() - s * 0.6), QPointF(c.x() + s, c.y() + s * 0.6)}));
    p.drawEllipse(c, s * 0.3, s * 0.3);
}

void christmas(QPainter& p, int v, Rng& rng) {
    const QColor red(214, 30, 40), green(30, 140, 60), gold(236, 186, 40), white(246, 246, 250);
    turn(p, rng.range(-10, 10));
    p.setPen(Qt::NoPen);
    switch (v) {
    case 0: {  // bell
        QPainterPath bell;
        bell.moveTo(20, 6);
        bell.cubicTo(28, 6, 28, 14, 29, 22);
        bell.cubicTo(29.5, 27, 33, 28, 33, 30);
        bell.lineTo(7, 30);
        bell.cubicTo(7, 28, 10.5, 27, 11, 22);
        bell.cubicTo(12, 14, 12, 6, 20, 6);
        QLinearGradient g(QPointF(8, 0), QPointF(32, 0));
        g.setColorAt(0, darker(gold, 0.2));
        g.setColorAt(0.35, lighter(gold, 0.5));
        g.setColorAt(1, darker(gold, 0.4));
        p.setBrush(g);
        p.setPen(pen(darker(gold, 0.5), 0.9));
        p.drawPath(bell);
        p.setBrush(darker(gold, 0.3));
        p.drawEllipse(QPointF(20, 32.5), 3, 3);
        bow(p, QPointF(20, 6), 6, red);
        break;
    }
    case 1:
    case 2: {  // baubles
        const QColor base = v == 1 ? red : QColor(40, 100, 220);
        p.setBrush(sphereGradient(QPointF(20, 23), 14, base));
        p.drawEllipse(QPointF(20, 23), 13, 13);
        if (v == 2) {
            p.setPen(pen(white, 1.6));
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(7, 14, 26, 10), 180 * 16, 180 * 16);
            p.drawArc(QRectF(7, 22, 26, 10), 180 * 16, 180 * 16);
            p.setPen(Qt::NoPen);
        }
        shine(p, QPointF(15, 17.5), 3, 2, 220);
        p.setBrush(gold);
        p.drawRect(QRectF(16.5, 7, 7, 4.5));
        p.setPen(pen(gold, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(20, 5.2), 2, 2);
        break;
    }
    case 3:
    case 4: {  // presents
        const QColor box = v == 3 ? green : red, ribbon = v == 3 ? red : gold;
        QLinearGradient g(QPointF(6, 12), QPointF(34, 36));
        g.setColorAt(0, lighter(box, 0.2));
        g.setColorAt(1, darker(box, 0.25));
        p.setBrush(g);
        p.setPen(pen(darker(box, 0.45), 0.9));
        p.drawRect(QRectF(7, 15, 26, 21));
        p.setBrush(lighter(box, 0.1));
        p.drawRect(QRectF(5, 11, 30, 6));
        p.setPen(Qt::NoPen);
        p.setBrush(ribbon);
        p.drawRect(QRectF(17.5, 11, 5, 25));
        bow(p, QPointF(20, 10), 6.5, ribbon);
        break;
    }
    case 5: {  // stocking
        QPainterPath sock;
        sock.moveTo(13, 10);
        sock.lineTo(25, 10);
        sock.lineTo(25, 24);
        sock.cubicTo(25, 27, 27, 28, 31, 29);
        sock.cubicTo(36, 30, 35, 37, 29, 37);
        sock.lineTo(19, 37);
        sock.cubicTo(14, 37, 13, 33, 13, 29);
        sock.closeSubpath();
        p.setBrush(red);
        p.setPen(pen(darker(red, 0.45), 0.9));
        p.drawPath(sock);
        p.setPen(Qt::NoPen);
        p.setBrush(white);
        p.drawRoundedRect(QRectF(11, 4, 16, 8), 3, 3);
        p.setBrush(green);
        p.drawEllipse(QPointF(30.5, 33), 2, 2);
        p.drawEllipse(QPointF(19, 31), 1.6, 1.6);
        break;
    }
    case 6: {  // candy cane
        QPainterPath cane;
        cane.moveTo(16, 37);
        cane.lineTo(16, 14);
        cane.arcTo(QRectF(16, 5, 14, 14), 180, -180);
        cane.lineTo(30, 17);
        p.setBrush(Qt::NoBrush);
        p.setPen(pen(QColor(250, 244, 244), 5.5));
        p.drawPath(cane);
        QPen stripes = pen(red, 5.5);
        stripes.setCapStyle(Qt::FlatCap);
        stripes.setDashPattern({0.6, 0.6});
        p.setPen(stripes);
        p.drawPath(cane);
        break;
    }
    case 7: {  // holly
        QPainterPath hollyLeaf;
        hollyLeaf.moveTo(0, 0);
        hollyLeaf.quadTo(3, -4, 6, -3);
        hollyLeaf.quadTo(8, -7, 11, -5);
        hollyLeaf.quadTo(14, -8, 16, -4);
        hollyLeaf.quadTo(12, 0, 16, 4);
        hollyLeaf.quadTo(13, 7, 11, 5);
        hollyLeaf.quadTo(8, 8, 6, 4);
        hollyLeaf.quadTo(3, 5, 0, 0);
        p.setBrush(QColor(40, 150, 60));
        p.setPen(pen(QColor(20, 90, 40), 0.9));
        p.drawPath(QTransform().translate(19, 21).rotate(-150).map(hollyLeaf));
        p.drawPath(QTransform().translate(21, 21).rotate(-30).map(hollyLeaf));
        p.drawPath(QTransform().translate(20, 23).rotate(95).map(hollyLeaf));
        p.setPen(pen(darker(red, 0.4), 0.8));
        p.setBrush(sphereGradient(QPointF(17, 21), 4, red));
        p.drawEllipse(QPointF(17, 21), 3.4, 3.4);
        p.setBrush(sphereGradient(QPointF(23, 20), 4, red));
        p.drawEllipse(QPointF(23.5, 20), 3.4, 3.4);
        p.setBrush(sphereGradient(QPointF(20, 25.5), 4, red));
        p.drawEllipse(QPointF(20.5, 25.5), 3.4, 3.4);
        break;
    }
    case 8: {  // tree
        p.setBrush(QColor(130, 80, 40));
        p.drawRect(QRectF(17.5, 31, 5, 6));
        p.setPen(pen(QColor(20, 90, 40), 0.9));
        for (int i = 0; i < 3; ++i) {
            const double top = 6 + i * 7.5, half = 7 + i * 3.5;
            QLinearGradient g(QPointF(20 - half, 0), QPointF(20 + half, 0));
            g.setColorAt(0, QColor(40, 160, 70));
            g.setColorAt(1, QColor(24, 110, 50));
            p.setBrush(g);
            p.drawPolygon(QPolygonF({QPointF(20, top), QPointF(20 + half, top + 11), QPointF(20 - half, top + 11)}));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(red);
        p.drawEllipse(QPointF(16, 22), 1.5, 1.5);
        p.drawEllipse(QPointF(24, 29), 1.5, 1.5);
        p.setBrush(QColor(60, 140, 240));
        p.drawEllipse(QPointF(23, 17), 1.4, 1.4);
        p.drawEllipse(QPointF(14, 30), 1.4, 1.4);
        p.setBrush(gold);
        p.drawPath(starPath(QPointF(20, 6), 5, 5, 2.2, 0));
        break;
    }
    default: {  // snowman
        p.setPen(pen(QColor(150, 170, 200), 0.9));
        p.setBrush(sphereGradient(QPointF(20, 28), 10, QColor(236, 240, 250)));
        p.drawEllipse(QPointF(20, 28.5), 9, 8.5);
        p.setBrush(sphereGradient(QPointF(20, 15), 7, QColor(236, 240, 250)));
        p.drawEllipse(QPointF(20, 15), 6.2, 6.2);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 40, 60));
        p.drawRect(QRectF(14.5, 7.5, 11, 2));
        p.drawRect(QRectF(16.5, 1.5, 7, 6.5));
        p.drawEllipse(QPointF(17.8, 13.8), 0.9, 0.9);
        p.drawEllipse(QPointF(22.2, 13.8), 0.9, 0.9);
        p.setBrush(QColor(250, 130, 30));
        p.drawPolygon(QPolygonF({QPointF(20, 15.3), QPointF(26, 17), QPointF(20, 17.3)}));
        p.setBrush(red);
        p.drawRect(QRectF(14, 19.5, 12, 2.6));
        p.drawRect(QRectF(22, 20, 3, 7));
        break;
    }
    }
}

// ---- row 8: fruit ---------------------------------------------------------------------------

void smallLeaf(QPainter& p, QPointF at, double angle, double size, const QColor& colour = QColor(60, 160, 50)) {
    QPainterPath l;
    l.moveTo(0, 0);
    l.quadTo(size * 0.5, -size * 0.45, size, 0);
    l.quadTo(size * 0.5, size * 0.45, 0, 0);
    p.setPen(pen(darker(colour, 0.4), 0.6));
    p.setBrush(colour);
    p.drawPath(QTransform().translate(at.x(), at.y()).rotate(angle).map(l));
}

void fruit(QPainter& p, int v, Rng& rng) {
    turn(p, rng.range(-15, 15));
    const QColor stemBrown(120, 76, 40);
    p.setPen(Qt::NoPen);
    switch (v) {
    case 0: {  // apple
        const QColor red(206, 30, 36);
        QPainterPath apple;
        apple.moveTo(20, 11);
        apple.cubicTo(26, 6, 36, 9, 35, 21);
        apple.cubicTo(34, 31, 27, 37, 20, 34);
        apple.cubicTo(13, 37, 6, 31, 5, 21);
        apple.cubicTo(4, 9, 14, 6, 20, 11);
        p.setBrush(sphereGradient(QPointF(20, 22), 16, red));
        p.drawPath(apple);
        p.setPen(pen(stemBrown, 1.6));
        p.drawLine(QPointF(20, 11), QPointF(21.5, 4));
        smallLeaf(p, QPointF(21.5, 7), -30, 9);
        shine(p, QPointF(13, 17), 2.2, 3.4, 170);
        break;
    }
    case 1: {  // cherries
        const QColor red(200, 20, 50);
        p.setPen(pen(QColor(90, 130, 40), 1.3));
        p.setBrush(Qt::NoBrush);
        QPainterPath stems;
        stems.moveTo(12, 26);
        stems.quadTo(15, 12, 24, 5);
        stems.moveTo(28, 28);
        stems.quadTo(26, 14, 24, 5);
        p.drawPath(stems);
        smallLeaf(p, QPointF(24, 5), 10, 10);
        p.setPen(Qt::NoPen);
        for (QPointF c : {QPointF(12, 29), QPointF(28, 30)}) {
            p.setBrush(sphereGradient(c, 8, red));
            p.drawEllipse(c, 7, 7);
            shine(p, QPointF(c.x() - 2.5, c.y() - 2.5), 1.5, 1.1, 200);
        }
        break;
    }
    case 2: {  // strawberry
        const QColor red(226, 40, 50);
        QPainterPath berry;
        berry.moveTo(20, 37);
        berry.cubicTo(10, 31, 6, 20, 8, 14);
        berry.cubicTo(10, 8, 30, 8, 32, 14);
        berry.cubicTo(34, 20, 30, 31, 20, 37);
        p.setBrush(sphereGradient(QPointF(20, 20), 17, red));
        p.drawPath(berry);
        p.setBrush(QColor(250, 230, 120));
        for (int i = 0; i < 12; ++i) {
            const double x = 12 + (i % 4) * 5.3 + ((i / 4) % 2) * 2.5, y = 17 + (i / 4) * 5.5;
            if (std::abs(x - 20) < 11 - (i / 4) * 2.5) p.drawEllipse(QPointF(x, y), 0.7, 1.0);
        }
        p.setBrush(QColor(50, 150, 50));
        p.drawPath(starPath(QPointF(20, 11), 6, 8.5, 3, 0));
        break;
    }
    case 3: {  // orange
        const QColor orange(250, 140, 20);
        p.setBrush(sphereGradient(QPointF(20, 21), 16, orange));
        p.drawEllipse(QPointF(20, 21.5), 14.5, 14);
        p.setBrush(darker(orange, 0.12));
        for (int i = 0; i < 14; ++i) {
            const double a = i * 2.4, r = 4 + (i % 5) * 2.2;
            p.drawEllipse(QPointF(20 + r * std::cos(a), 22 + r * std::sin(a)), 0.5, 0.5);
        }
        smallLeaf(p, QPointF(20, 8.5), -20, 10);
        shine(p, QPointF(14, 15), 2.5, 1.8, 150);
        break;
    }
    case 4: {  // pear
        const QColor pear(190, 210, 60);
        QPainterPath shape;
        shape.moveTo(20, 7);
        shape.cubicTo(25, 7, 25, 15, 27, 19);
        shape.cubicTo(33, 25, 31, 37, 20, 37);
        shape.cubicTo(9, 37, 7, 25, 13, 19);
        shape.cubicTo(15, 15, 15, 7, 20, 7);
        p.setBrush(sphereGradient(QPointF(20, 25), 16, pear));
        p.drawPath(shape);
        p.setPen(pen(stemBrown, 1.5));
        p.drawLine(QPointF(20, 7.5), QPointF(19, 2.5));
        smallLeaf(p, QPointF(19.5, 4.5), -10, 8);
        break;
    }
    case 5: {  // grapes
        const QColor purple(120, 50, 150);
        p.setPen(pen(stemBrown, 1.4));
        p.drawLine(QPointF(20, 9), QPointF(21, 3));
        smallLeaf(p, QPointF(21, 5), -25, 10);
        p.setPen(Qt::NoPen);
        static const double at[][2] = {{14, 12}, {20, 11.5}, {26, 12}, {11.5, 18}, {17, 18}, {23, 18}, {28.5, 18},
                                       {14, 24}, {20, 24}, {26, 24}, {17, 30}, {23, 30}, {20, 35}};
        for (const auto& q : at) {
            p.setBrush(sphereGradient(QPointF(q[0], q[1]), 4.2, purple));
            p.drawEllipse(QPointF(q[0], q[1]), 3.6, 3.6);
        }
        break;
    }
    case 6: {  // banana
        QPainterPath banana;
        banana.moveTo(7, 12);
        banana.cubicTo(8, 30, 25, 36, 35, 27);
        banana.cubicTo(30, 29, 14, 27, 11, 10);
        banana.closeSubpath();
        QLinearGradient g(QPointF(8, 30), QPointF(20, 20));
        g.setColorAt(0, QColor(230, 180, 20));
        g.setColorAt(1, QColor(250, 226, 70));
        p.setBrush(g);
        p.setPen(pen(QColor(170, 130, 20), 0.9));
        p.drawPath(banana);
        p.setPen(pen(QColor(110, 80, 30), 2));
        p.drawLine(QPointF(8.5, 11), QPointF(9.5, 7.5));
        break;
    }
    case 7: {  // lemon
        const QColor lemon(250, 220, 40);
        QPainterPath shape;
        shape.moveTo(5, 21);
        shape.cubicTo(8, 8, 32, 8, 35, 21);
        shape.cubicTo(32, 34, 8, 34, 5, 21);
        p.setBrush(sphereGradient(QPointF(20, 21), 16, lemon));
        p.drawPath(QTransform().translate(20, 21).rotate(-25).translate(-20, -21).map(shape));
        smallLeaf(p, QPointF(29, 12), -40, 9);
        break;
    }
    case 8: {  // watermelon slice
        QPainterPath rind, flesh;
        rind.moveTo(3, 14);
        rind.arcTo(QRectF(3, -3, 34, 34), 180, 180);
        rind.closeSubpath();
        flesh.moveTo(6, 14);
        flesh.arcTo(QRectF(6, 0, 28, 28), 180, 180);
        flesh.closeSubpath();
        p.setBrush(QColor(40, 150, 60));
        p.drawPath(rind.translated(0, 5));
        p.setBrush(QColor(236, 244, 220));
        p.drawPath(QTransform().translate(20, 19).scale(1.06, 1.06).translate(-20, -19).map(flesh.translated(0, 5)));
        p.setBrush(QColor(240, 60, 70));
        p.drawPath(flesh.translated(0, 5));
        p.setBrush(QColor(50, 36, 36));
        for (QPointF s : {QPointF(14, 24), QPointF(20, 28), QPointF(26, 24), QPointF(17, 22.5), QPointF(23, 22.5)})
            p.drawEllipse(s, 0.9, 1.4);
        break;
    }
    default: {  // peach
        const QColor peach(250, 150, 110);
        QRadialGradient g(QPointF(20, 22), 16, QPointF(14, 16));
        g.setColorAt(0, QColor(255, 220, 150));
        g.setColorAt(0.5, peach);
        g.setColorAt(1, QColor(220, 70, 80));
        p.setBrush(g);
        p.drawEllipse(QPointF(20, 22), 14, 13.5);
        p.setPen(pen(QColor(210, 90, 90), 1.1));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(13, 9, 14, 26), 30 * 16, 120 * 16);
        smallLeaf(p, QPointF(21, 9), -35, 11);
        break;
    }
    }
}

// ---- row 9: cakes ---------------------------------------------------------------------------

void cake(QPainter& p, int v, Rng& rng) {
    turn(p, rng.range(-8, 8));
    const QColor cream(250, 244, 232), pink(250, 160, 190), choc(120, 70, 40), straw(226, 40, 60), sponge(240, 200, 120);
    p.setPen(Qt::NoPen);
    auto cherry = [&](QPointF c) {
        p.setBrush(sphereGradient(c, 3.4, straw));
        p.drawEllipse(c, 3, 3);
        p.setPen(pen(QColor(90, 120, 40), 0.9));
        p.drawLine(c - QPointF(0, 2.5), c + QPointF(2, -6));
        p.setPen(Qt::NoPen);
    };
    switch (v) {
    case 0:
    case 5: {  // cupcakes
        const QColor cup = v == 0 ? QColor(80, 170, 230) : QColor(240, 110, 150);
        const QColor top = v == 0 ? pink : QColor(140, 90, 60);
        p.setBrush(cup);
        p.setPen(pen(darker(cup, 0.35), 0.8));
        p.drawPolygon(QPolygonF({QPointF(8, 22), QPointF(32, 22), QPointF(28, 37), QPointF(12, 37)}));
        p.setPen(pen(lighter(cup, 0.45), 1.1));
        for (int i = 0; i < 5; ++i) p.drawLine(QPointF(11 + i * 4.5, 23), QPointF(13.5 + i * 3.3, 36));
        p.setPen(pen(darker(top, 0.25), 0.8));
        p.setBrush(top);
        p.drawEllipse(QRectF(6, 15, 28, 10));
        p.drawEllipse(QRectF(10, 10, 20, 9));
        p.drawEllipse(QRectF(14, 6, 12, 7));
        p.setPen(Qt::NoPen);
        cherry(QPointF(20, 6));
        break;
    }
    case 1:
    case 6: {  // layered slice
        const QColor icing = v == 1 ? cream : QColor(110, 60, 36);
        const QColor filling = v == 1 ? straw : cream;
        QPolygonF side({QPointF(5, 20), QPointF(33, 14), QPointF(33, 34), QPointF(5, 37)});
        p.setBrush(sponge);
        p.setPen(pen(darker(sponge, 0.35), 0.8));
        p.drawPolygon(side);
        p.setPen(Qt::NoPen);
        p.setBrush(filling);
        p.drawPolygon(QPolygonF({QPointF(5, 26), QPointF(33, 21.5), QPointF(33, 24.5), QPointF(5, 29)}));
        p.setBrush(icing);
        p.setPen(pen(darker(icing, 0.3), 0.8));
        p.drawPolygon(QPolygonF({QPointF(5, 20), QPointF(20, 8), QPointF(35, 12), QPointF(33, 15.5)}));
        p.setPen(Qt::NoPen);
        cherry(QPointF(22, 10));
        break;
    }
    case 2: {  // birthday cake
        p.setBrush(QColor(246, 170, 200));
        p.setPen(pen(QColor(200, 110, 150), 0.8));
        p.drawRoundedRect(QRectF(5, 22, 30, 14), 3, 3);
        p.setBrush(cream);
        p.drawEllipse(QRectF(5, 18, 30, 8));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 180, 240));
        for (int i = 0; i < 6; ++i) p.drawEllipse(QPointF(8 + i * 4.8, 29 + (i % 2) * 2), 1.2, 1.2);
        p.setBrush(QColor(120, 200, 250));
        p.drawRect(QRectF(18.6, 8, 2.8, 13));
        p.setBrush(QColor(255, 200, 40));
        QPainterPath flame;
        flame.moveTo(20, 1.5);
        flame.cubicTo(23, 5, 22.5, 7.5, 20, 7.8);
        flame.cubicTo(17.5, 7.5, 17, 5, 20, 1.5);
        p.drawPath(flame);
        break;
    }
    case 3: {  // doughnut
        QPainterPath ring;
        ring.addEllipse(QPointF(20, 21), 15, 13);
        QPainterPath hole;
        hole.addEllipse(QPointF(20, 20), 4.5, 3.6);
        p.setBrush(QColor(210, 150, 80));
        p.drawPath(ring.subtracted(hole));
        QPainterPath glaze;
        glaze.addEllipse(QPointF(20, 19.5), 13, 10.5);
        p.setBrush(QColor(250, 130, 180));
        p.drawPath(glaze.subtracted(hole));
        static const QColor sprinkle[4] = {{250, 240, 90}, {120, 200, 250}, {250, 250, 250}, {120, 230, 120}};
        for (int i = 0; i < 14; ++i) {
            const double a = i * 0.9, r = 7 + (i % 3) * 1.8;
            p.setPen(pen(sprinkle[i % 4], 1.1));
            const QPointF c(20 + r * std::cos(a), 19.5 + r * 0.78 * std::sin(a));
            p.drawLine(c, c + QPointF(1.4 * std::cos(a * 3), 1.4 * std::sin(a * 3)));
        }
        break;
    }
    case 4: {  // macaron
        const QColor shell(170, 220, 160);
        p.setBrush(sphereGradient(QPointF(20, 14), 14, shell));
        p.drawEllipse(QRectF(6, 8, 28, 12));
        p.setBrush(cream);
        p.drawRoundedRect(QRectF(8, 17, 24, 6), 3, 3);
        p.setBrush(sphereGradient(QPointF(20, 26), 14, shell));
        p.drawEllipse(QRectF(6, 21, 28, 12));
        break;
    }
    case 7: {  // roll cake slice
        p.setBrush(sponge);
        p.setPen(pen(darker(sponge, 0.35), 0.9));
        p.drawEllipse(QPointF(20, 20), 15, 15);
        p.setPen(pen(cream, 2.6));
        p.setBrush(Qt::NoBrush);
        QPainterPath spiral;
        for (int i = 0; i <= 80; ++i) {
            const double a = i * 0.16, r = 1 + a * 1.25;
            const QPointF q(20 + r * std::cos(a), 20 + r * std::sin(a));
            if (i == 0) spiral.moveTo(q);
            else spiral.lineTo(q);
        }
        p.drawPath(spiral);
        break;
    }
    case 8: {  // strawberry shortcake
        p.setBrush(cream);
        p.setPen(pen(QColor(210, 200, 190), 0.9));
        p.drawRect(QRectF(6, 16, 28, 20));
        p.setPen(Qt::NoPen);
        p.setBrush(sponge);
        p.drawRect(QRectF(6, 21, 28, 5));
        p.drawRect(QRectF(6, 30, 28, 5));
        p.setBrush(straw);
        for (int i = 0; i < 4; ++i) p.drawEllipse(QPointF(9.5 + i * 7, 27.8), 2.2, 1.5);
        QPainterPath berry;
        berry.moveTo(20, 18);
        berry.cubicTo(13, 14, 14, 6, 20, 7);
        berry.cubicTo(26, 6, 27, 14, 20, 18);
        p.drawPath(berry);
        p.setBrush(QColor(60, 150, 60));
        p.drawPath(starPath(QPointF(20, 7), 5, 3.5, 1.3, 0));
        break;
    }
    default: {  // cake pop
        p.setBrush(QColor(246, 236, 200));
        p.drawRect(QRectF(19, 20, 2.2, 18));
        p.setBrush(sphereGradient(QPointF(20, 15), 11, QColor(160, 90, 200)));
        p.drawEllipse(QPointF(20, 15), 10, 10);
        p.setPen(pen(QColor(250, 250, 250), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(12, 7, 16, 10), 20 * 16, 140 * 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(250, 220, 80));
        for (int i = 0; i < 6; ++i) p.drawEllipse(QPointF(14 + i * 2.4, 16 + (i % 2) * 3), 0.9, 0.9);
        break;
    }
    }
}

// ---- row 10: ice creams ---------------------------------------------------------------------

void cone(QPainter& p, double top, double half) {
    const QColor waffle(220, 160, 80);
    p.setBrush(waffle);
    p.setPen(pen(darker(waffle, 0.35), 0.8));
    QPolygonF shape({QPointF(20 - half, top), QPointF(20 + half, top), QPointF(20, 38.5)});
    p.drawPolygon(shape);
    p.save();
    QPainterPath clip;
    clip.addPolygon(shape);
    p.setClipPath(clip, Qt::IntersectClip);
    p.setPen(pen(darker(waffle, 0.25), 0.8));
    for (int i = -4; i <= 4; ++i) {
        p.drawLine(QPointF(20 + i * 4 - 10, top), QPointF(20 + i * 4 + 10, top + 20));
        p.drawLine(QPointF(20 + i * 4 + 10, top), QPointF(20 + i * 4 - 10, top + 20));
    }
    p.restore();
}

void scoop(QPainter& p, QPointF c, double r, const QColor& colour) {
    p.setPen(pen(darker(colour, 0.25), 0.8));
    p.setBrush(sphereGradient(c, r * 1.1, colour));
    QPainterPath s;
    s.addEllipse(c, r, r * 0.92);
    p.drawPath(s);
    // A dripping edge.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (int i = -2; i <= 2; ++i) p.drawEllipse(QPointF(c.x() + i * r * 0.38, c.y() + r * 0.72), r * 0.22, r * 0.3);
}

void iceCream(QPainter& p, int v, Rng& rng) {
    turn(p, rng.range(-10, 10));
    const QColor strawberry(250, 150, 180), chocolate(140, 80, 50), vanilla(250, 236, 196), mint(150, 230, 190),
        lemon(250, 230, 110), blueberry(150, 150, 240);
    switch (v) {
    case 0: cone(p, 20, 8); scoop(p, QPointF(20, 15), 9, strawberry); break;
    case 1:
        cone(p, 22, 8);
        scoop(p, QPointF(20, 18), 9, chocolate);
        scoop(p, QPointF(20, 9), 7.5, vanilla);
        break;
    case 2:
        cone(p, 25, 7);
        scoop(p, QPointF(20, 22), 8, mint);
        scoop(p, QPointF(20, 14), 7, strawberry);
        scoop(p, QPointF(20, 7), 6, lemon);
        break;
    case 3: {  // soft serve
        cone(p, 21, 8);
        p.setPen(pen(QColor(220, 210, 190), 0.8));
        p.setBrush(vanilla);
        p.drawEllipse(QRectF(10, 15, 20, 8));
        p.drawEllipse(QRectF(12, 9, 16, 8));
        p.drawEllipse(QRectF(15, 4, 10, 7));
        p.drawPolygon(QPolygonF({QPointF(19, 4.5), QPointF(22, 1.5), QPointF(22, 6)}));
        break;
    }
    case 4:
    case 5: {  // ice lollies
        const QColor colour = v == 4 ? QColor(250, 140, 40) : QColor(240, 70, 90);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(226, 190, 130));
        p.drawRoundedRect(QRectF(18, 26, 4, 13), 2, 2);
        QPainterPath bar;
        bar.addRoundedRect(QRectF(11, 3, 18, 26), 8, 8);
        if (v == 5) {
            QPainterPath bite;
            bite.addEllipse(QPointF(29, 6), 4.5, 4.5);
            bar = bar.subtracted(bite);
        }
        QLinearGradient g(QPointF(11, 0), QPointF(29, 0));
        g.setColorAt(0, lighter(colour, 0.3));
        g.setColorAt(1, darker(colour, 0.2));
        p.setBrush(g);
        p.setPen(pen(darker(colour, 0.35), 0.8));
        p.drawPath(bar);
        if (v == 5) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(250, 240, 240));
            p.drawRect(QRectF(11.5, 17, 17, 3));
        }
        break;
    }
    case 6: {  // chocolate-coated bar
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(226, 190, 130));
        p.drawRoundedRect(QRectF(18, 27, 4, 12), 2, 2);
        p.setBrush(vanilla);
        p.drawRoundedRect(QRectF(11, 3, 18, 26), 4, 4);
        p.setBrush(chocolate);
        QPainterPath coat;
        coat.moveTo(11, 7);
        coat.quadTo(11, 3, 15, 3);
        coat.lineTo(25, 3);
        coat.quadTo(29, 3, 29, 7);
        coat.lineTo(29, 19);
        coat.quadTo(26, 22, 24, 18);
        coat.quadTo(21, 24, 18, 18);
        coat.quadTo(14, 22, 11, 18);
        coat.closeSubpath();
        p.drawPath(coat);
        shine(p, QPointF(15, 8), 1.5, 3, 120);
        break;
    }
    case 7: {  // sundae
        p.setPen(pen(QColor(150, 190, 220), 0.9));
        p.setBrush(QColor(200, 230, 250, 235));
        p.drawPolygon(QPolygonF({QPointF(7, 20), QPointF(33, 20), QPointF(24, 30), QPointF(16, 30)}));
        p.drawRect(QRectF(18.5, 30, 3, 5));
        p.drawEllipse(QRectF(13, 34, 14, 4));
        scoop(p, QPointF(14, 16), 6.5, strawberry);
        scoop(p, QPointF(26, 16), 6.5, mint);
        scoop(p, QPointF(20, 11), 6.5, vanilla);
        p.setBrush(sphereGradient(QPointF(20, 4.5), 3.2, QColor(220, 30, 50)));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(20, 4.5), 2.8, 2.8);
        break;
    }
    case 8:
        cone(p, 20, 8);
        scoop(p, QPointF(20, 15), 9, blueberry);
        p.setPen(Qt::NoPen);
        p.setBrush(sphereGradient(QPointF(20, 5.5), 3.2, QColor(220, 30, 50)));
        p.drawEllipse(QPointF(20, 5.5), 2.8, 2.8);
        break;
    default: {  // rocket lolly
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(226, 190, 130));
        p.drawRoundedRect(QRectF(18, 29, 4, 10), 2, 2);
        QPainterPath rocket;
        rocket.moveTo(20, 2);
        rocket.cubicTo(27, 6, 28, 12, 28, 16);
        rocket.lineTo(28, 30);
        rocket.lineTo(12, 30);
        rocket.lineTo(12, 16);
        rocket.cubicTo(12, 12, 13, 6, 20, 2);
        p.save();
        p.setClipPath(rocket, Qt::IntersectClip);
        p.setBrush(QColor(230, 40, 50));
        p.drawRect(QRectF(10, 0, 20, 12));
        p.setBrush(QColor(250, 248, 240));
        p.drawRect(QRectF(10, 12, 20, 9));
        p.setBrush(QColor(40, 90, 220));
        p.drawRect(QRectF(10, 21, 20, 10));
        p.restore();
        break;
    }
    }
}

// ---- row 11: blossoms -----------------------------------------------------------------------

void blossom(QPainter& p, int v, Rng& rng) {
    static const QColor colours[10] = {{255, 183, 206}, {250, 236, 242}, {250, 130, 170}, {255, 200, 160}, {220, 90, 150},
                                       {200, 170, 250}, {255, 190, 210}, {250, 250, 236}, {250, 110, 120}, {255, 170, 200}};
    const QColor base = colours[v];
    const QPointF c(20, 20);
    turn(p, rng.range(0, 72));
    if (v == 6 || v == 9) {  // single falling petals
        QPainterPath petal;
        petal.moveTo(0, 12);
        petal.cubicTo(10, 4, 9, -10, 2, -13);
        petal.lineTo(0, -9);
        petal.lineTo(-2, -13);
        petal.cubicTo(-9, -10, -10, 4, 0, 12);
        QRadialGradient g(QPointF(0, 8), 20);
        g.setColorAt(0, darker(base, 0.05));
        g.setColorAt(1, lighter(base, 0.4));
        p.translate(c);
        p.rotate(v == 6 ? 30 : -40);
        p.setPen(pen(darker(base, 0.25), 0.8));
        p.setBrush(g);
        p.drawPath(petal);
        return;
    }
    const int petals = (v == 3 || v == 7) ? 6 : 5;
    const bool notched = v == 0 || v == 2 || v == 8;
    const double len = 16.5 - (v % 2) * 1.5;
    QPainterPath petal;
    petal.moveTo(0, 0);
    petal.cubicTo(len * 0.6, -len * 0.25, len * 0.55, -len * 1.0, notched ? len * 0.15 : 0, -len);
    if (notched) petal.lineTo(0, -len * 0.86);
    petal.lineTo(notched ? -len * 0.15 : 0, -len);
    petal.cubicTo(-len * 0.55, -len * 1.0, -len * 0.6, -len * 0.25, 0, 0);
    QRadialGradient g(c, len);
    g.setColorAt(0, darker(base, 0.12));
    g.setColorAt(0.45, base);
    g.setColorAt(1, lighter(base, 0.35));
    p.setBrush(g);
    p.setPen(pen(darker(base, 0.28), 0.8));
    for (int i = 0; i < petals; ++i)
        p.drawPath(QTransform().translate(c.x(), c.y()).rotate(i * 360.0 / petals).map(petal));
    // Stamens and centre.
    p.setPen(pen(QColor(236, 120, 140), 0.7));
    for (int i = 0; i < 8; ++i) {
        const double a = i * kPi / 4 + 0.3;
        p.drawLine(c, QPointF(c.x() + 5.5 * std::cos(a), c.y() + 5.5 * std::sin(a)));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 210, 60));
    for (int i = 0; i < 8; ++i) {
        const double a = i * kPi / 4 + 0.3;
        p.drawEllipse(QPointF(c.x() + 5.8 * std::cos(a), c.y() + 5.8 * std::sin(a)), 0.9, 0.9);
    }
    p.setBrush(QColor(240, 180, 60));
    p.drawEllipse(c, 2.2, 2.2);
}

// ---- row 12: butterflies --------------------------------------------------------------------

void butterfly(QPainter& p, int v, Rng& rng) {
    static const QColor colours[10] = {{60, 120, 240}, {250, 140, 30}, {250, 220, 60}, {240, 110, 190}, {90, 200, 120},
                                       {170, 90, 230}, {40, 190, 220}, {240, 70, 60},  {250, 170, 200}, {120, 160, 250}};
    const QColor base = colours[v], accent = colours[(v + 4) % 10];
    const double open = v < 5 ? 1.0 : 0.62;  // wings spread or half closed
    turn(p, rng.range(-25, 25));
    p.translate(20, 20);
    auto wings = [&](double side) {
        p.save();
        p.scale(side * open, 1);
        QPainterPath upper;
        upper.moveTo(0, -2);
        upper.cubicTo(5, -16, 18, -19, 18, -10);
        upper.cubicTo(18, -4, 10, 0, 0, 1);
        QPainterPath lower;
        lower.moveTo(0, 1);
        lower.cubicTo(12, 1, 16, 9, 12, 14);
        lower.cubicTo(8, 18, 2, 10, 0, 4);
        QLinearGradient g(QPointF(0, 0), QPointF(18, -12));
        g.setColorAt(0, darker(base, 0.2));
        g.setColorAt(1, lighter(base, 0.25));
        p.setPen(pen(darker(base, 0.55), 1.0));
        p.setBrush(g);
        p.drawPath(lower);
        p.drawPath(upper);
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawEllipse(QPointF(12.5, -10), 2.6, 2.2);
        p.drawEllipse(QPointF(9.5, 8.5), 2, 2);
        p.setBrush(QColor(250, 250, 245));
        p.drawEllipse(QPointF(15.5, -12), 1.1, 1.1);
        p.restore();
    };
    wings(1);
    wings(-1);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 50, 40));
    p.drawEllipse(QPointF(0, 2), 1.6, 8);
    p.drawEllipse(QPointF(0, -7), 1.8, 1.8);
    p.setPen(pen(QColor(70, 50, 40), 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(0, -8), QPointF(-4, -15));
    p.drawLine(QPointF(0, -8), QPointF(4, -15));
}

// ---- row 13: ladybirds and clover -----------------------------------------------------------

void ladybirdOrClover(QPainter& p, int v, Rng& rng) {
    turn(p, rng.range(0, 360));
    const QPointF c(20, 21);
    if (v % 5 == 3 || v % 5 == 1) {  // clover: three or four heart-shaped leaves
        const int leaves = (v == 3 || v == 6) ? 4 : 3;
        const QColor green = v == 6 ? QColor(90, 190, 70) : QColor(60, 160, 70);
        p.setPen(pen(QColor(70, 130, 50), 1.6));
        p.drawLine(c, QPointF(c.x() + 3, c.y() + 16));
        for (int i = 0; i < leaves; ++i) {
            const double angle = i * 360.0 / leaves;
            // Lobes outwards, the point at the centre.
            const QPainterPath leaf = heartPath(QRectF(-7.5, -15.5, 15, 15.5));
            QRadialGradient g(QPointF(0, -9), 9);
            g.setColorAt(0, lighter(green, 0.25));
            g.setColorAt(1, darker(green, 0.2));
            p.setBrush(g);
            p.setPen(pen(darker(green, 0.4), 0.8));
            p.drawPath(QTransform().translate(c.x(), c.y()).rotate(angle).map(leaf));
            p.setPen(pen(lighter(green, 0.45), 0.7));
            p.drawLine(QTransform().translate(c.x(), c.y()).rotate(angle).map(QLineF(0, -1.5, 0, -10)));
        }
        return;
    }
    const QColor shell = v == 7 ? QColor(250, 200, 40) : (v == 9 ? QColor(250, 120, 40) : QColor(220, 30, 36));
    const QColor dark(40, 34, 36);
    p.setPen(pen(dark, 1.0));
    for (int s : {-1, 1}) {  // legs
        for (int i = 0; i < 3; ++i) {
            const double y = c.y() - 3 + i * 4.5;
            p.drawLine(QPointF(c.x() + s * 8, y), QPointF(c.x() + s * 13, y + (i - 1) * 2.5));
        }
    }
    p.setPen(Qt::NoPen);
    p.setBrush(dark);
    p.drawEllipse(QPointF(c.x(), c.y() - 10), 5.5, 4.2);
    p.setBrush(QColor(250, 250, 250));
    p.drawEllipse(QPointF(c.x() - 2.3, c.y() - 12), 1.1, 1.1);
    p.drawEllipse(QPointF(c.x() + 2.3, c.y() - 12), 1.1, 1.1);
    p.setBrush(sphereGradient(c + QPointF(0, 1), 12, shell));
    p.setPen(pen(darker(shell, 0.5), 0.8));
    p.drawEllipse(c + QPointF(0, 1.5), 10.5, 11.5);
    p.setPen(pen(dark, 0.9));
    p.drawLine(QPointF(c.x(), c.y() - 9.5), QPointF(c.x(), c.y() + 12.5));
    p.setPen(Qt::NoPen);
    p.setBrush(dark);
    static const double spots[][2] = {{-5, -3}, {5, -3}, {-6.5, 4}, {6.5, 4}, {-3, 9}, {3, 9}};
    const int count = 2 + v % 5;
    for (int i = 0; i < std::min(count + 1, 6); ++i) p.drawEllipse(c + QPointF(spots[i][0], spots[i][1]), 2, 2);
    shine(p, c + QPointF(-4.5, -4.5), 2, 1.3, 150);
}

// ---- row 14: tropical fish ------------------------------------------------------------------

void fish(QPainter& p, int v, Rng& rng) {
    const bool faceRight = v % 2 == 1;
    turn(p, rng.range(-12, 12));
    if (faceRight) {
        p.translate(40, 0);
        p.scale(-1, 1);
    }
    const QColor dark(44, 40, 56);
    auto eye = [&](QPointF e, double r) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(250, 250, 250));
        p.drawEllipse(e, r, r);
        p.setBrush(dark);
        p.drawEllipse(e, r * 0.55, r * 0.55);
    };
    auto tail = [&](const QColor& c, double x, double spread) {
        p.setBrush(c);
        p.setPen(pen(darker(c, 0.4), 0.8));
        QPainterPath t;
        t.moveTo(x - 3, 20);
        t.cubicTo(x + 2, 16, x + 4, 20 - spread, x + 7, 20 - spread);
        t.cubicTo(x + 5, 17, x + 5, 23, x + 7, 20 + spread);
        t.cubicTo(x + 4, 20 + spread, x + 2, 24, x - 3, 20);
        p.drawPath(t);
    };
    auto body = [&](const QRectF& r, const QBrush& b, const QColor& edge) {
        p.setBrush(b);
        p.setPen(pen(edge, 0.9));
        p.drawEllipse(r);
    };
    switch (v) {
    case 0:
    case 1: {  // clownfish
        const QColor orange(250, 120, 20);
        tail(orange, 29, 8);
        body(QRectF(4, 11, 28, 18), orange, darker(orange, 0.45));
        p.save();
        QPainterPath clip;
        clip.addEllipse(QRectF(4, 11, 28, 18));
        p.setClipPath(clip, Qt::IntersectClip);
        for (double x : {11.0, 20.0, 28.0}) {
            p.setPen(pen(dark, 4.2));
            p.drawLine(QPointF(x, 8), QPointF(x - 1, 32));
            p.setPen(pen(QColor(250, 250, 250), 2.6));
            p.drawLine(QPointF(x, 8), QPointF(x - 1, 32));
        }
        p.restore();
        eye(QPointF(8.5, 17.5), 1.9);
        break;
    }
    case 2:
    case 3: {  // blue tang
        const QColor blue(40, 90, 220);
        tail(QColor(250, 210, 40), 30, 7);
        QLinearGradient g(QPointF(0, 10), QPointF(0, 30));
        g.setColorAt(0, lighter(blue, 0.2));
        g.setColorAt(1, darker(blue, 0.2));
        body(QRectF(3, 9, 30, 22), g, darker(blue, 0.5));
        p.setPen(pen(QColor(30, 40, 90), 2.2));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(9, 13, 20, 12), 20 * 16, 160 * 16);
        eye(QPointF(8, 17), 2);
        break;
    }
    case 4:
    case 5: {  // angelfish
        const QColor yellow(250, 220, 90);
        p.setBrush(yellow);
        p.setPen(pen(darker(yellow, 0.45), 0.8));
        p.drawPolygon(QPolygonF({QPointF(14, 14), QPointF(26, 2), QPointF(28, 16)}));
        p.drawPolygon(QPolygonF({QPointF(14, 26), QPointF(26, 38), QPointF(28, 24)}));
        tail(yellow, 28, 5);
        body(QRectF(5, 9, 25, 22), yellow, darker(yellow, 0.45));
        p.setPen(pen(QColor(70, 60, 70), 2.2));
        for (double x : {13.0, 20.0}) p.drawLine(QPointF(x, 10), QPointF(x, 30));
        eye(QPointF(9, 18), 1.8);
        break;
    }
    case 6:
    case 7: {  // pufferfish
        const QColor sand(240, 200, 100);
        tail(sand, 30, 5);
        QRadialGradient g(QPointF(17, 21), 15, QPointF(13, 15));
        g.setColorAt(0, lighter(sand, 0.5));
        g.setColorAt(1, darker(sand, 0.2));
        body(QRectF(4, 7, 28, 27), g, darker(sand, 0.45));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(150, 100, 50));
        for (int i = 0; i < 9; ++i) p.drawEllipse(QPointF(13 + (i % 3) * 6 + (i / 3) % 2 * 2, 12 + (i / 3) * 6), 1.2, 1.2);
        p.setBrush(QColor(250, 240, 220));
        p.drawEllipse(QRectF(8, 25, 18, 8));
        eye(QPointF(10, 17), 2.6);
        p.setPen(pen(QColor(200, 90, 70), 1));
        p.drawLine(QPointF(4.5, 22), QPointF(6.5, 22));
        break;
    }
    default: {  // striped butterflyfish / goldfish
        const QColor base = v == 8 ? QColor(250, 236, 120) : QColor(250, 110, 40);
        tail(v == 8 ? QColor(250, 170, 40) : lighter(base, 0.2), 28, v == 8 ? 6 : 10);
        body(QRectF(4, 10, 27, 20), base, darker(base, 0.45));
        p.save();
        QPainterPath clip;
        clip.addEllipse(QRectF(4, 10, 27, 20));
        p.setClipPath(clip, Qt::IntersectClip);
        p.setPen(pen(v == 8 ? QColor(70, 70, 90) : QColor(250, 200, 160), 1.3));
        for (int i = 0; i < 5; ++i) p.drawLine(QPointF(12 + i * 4, 8), QPointF(16 + i * 4, 32));
        p.restore();
        eye(QPointF(8.5, 18), 1.9);
        break;
    }
    }
}

using CellPainter = std::function<void(QPainter&, int, Rng&)>;

const CellPainter kRows[kSpriteRows] = {snowflake, leaf,      star,      balloon, glassBall,
                                        heart,     musicNote, christmas, fruit,   cake,
                                        iceCream,  blossom,   butterfly, ladybirdOrClover, fish};

// A sprite pixel must not fall on the black key once reduced to 5-6-5.
QRgb keepOffKey(int r, int g, int b) {
    if (r < 20 && g < 20 && b < 20) return qRgb(20, 20, 24);
    return qRgb(r, g, b);
}

}  // namespace

QImage makeSpriteSheet() {
    const int gridW = kSpriteColumns * kSpriteCell, gridH = kSpriteRows * kSpriteCell;
    QImage layer(gridW * kSuper, gridH * kSuper, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.scale(kSuper, kSuper);
        for (int row = 0; row < kSpriteRows; ++row) {
            for (int column = 0; column < kSpriteColumns; ++column) {
                Rng rng(std::uint32_t(row * 131 + column * 17 + 7));
                p.save();
                p.translate(column * kSpriteCell, row * kSpriteCell);
                // A one-pixel margin stays empty so that no sprite touches its neighbour.
                p.setClipRect(QRectF(1, 1, kSpriteCell - 2, kSpriteCell - 2));
                kRows[row](p, column, rng);
                p.restore();
            }
        }
    }
    QImage sheet(kSpriteSheetWidth, kSpriteSheetHeight, QImage::Format_RGB32);
    sheet.fill(qRgb(0, 0, 0));
    art::reduceCovered(layer, kSuper, sheet, keepOffKey);
    return sheet;
}

}  // namespace kalimo
