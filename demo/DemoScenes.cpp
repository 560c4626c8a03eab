// Backgrounds and sample photos: flat, clearly drawn scenes from a small landscape generator.

#include "demo/DemoArt.h"
#include "demo/Paint.h"

#include <QLinearGradient>
#include <QPolygonF>
#include <QRadialGradient>

#include <cmath>

namespace kalimo::demo {

using namespace paint;

namespace {

enum class Ground { None, Meadow, Sand, Snow, Field };

struct SceneStyle {
    QColor skyTop, skyBottom;
    double horizon = 0.6;            // fraction of the height
    int clouds = 0;
    int stars = 0;
    bool sun = false, moon = false;
    QPointF sunAt{0.7, 0.45};        // fractions
    QColor sunColour{255, 236, 170};
    int mountainLayers = 0;
    QColor mountainFar, mountainNear;
    double mountainHeight = 0.25;    // fraction of the height
    bool water = false;
    QColor waterTop, waterBottom;
    Ground ground = Ground::None;
    QColor groundColour;
    int flowers = 0;
    int trees = 0;
    int balloons = 0;
    std::uint32_t seed = 1;
};

QPainterPath ridge(double w, double baseY, double height, double bottom, Rng& rng, double roughness) {
    const int n = 64;
    std::vector<double> ys(n + 1);
    // Sum of a few waves of random phase: smooth ridges, no two alike.
    const double ph1 = rng.range(0, 6.28), ph2 = rng.range(0, 6.28), ph3 = rng.range(0, 6.28);
    const double f1 = rng.range(1.2, 2.2), f2 = rng.range(3, 5), f3 = rng.range(8, 13);
    for (int i = 0; i <= n; ++i) {
        const double t = double(i) / n;
        const double v = 0.55 * std::sin(t * f1 * kPi + ph1) + 0.3 * std::sin(t * f2 * kPi + ph2) +
                         roughness * std::sin(t * f3 * kPi + ph3);
        ys[std::size_t(i)] = baseY - height * (0.55 + 0.45 * v);
    }
    QPainterPath path;
    path.moveTo(0, bottom);
    for (int i = 0; i <= n; ++i) path.lineTo(w * i / n, ys[std::size_t(i)]);
    path.lineTo(w, bottom);
    path.closeSubpath();
    return path;
}

void tree(QPainter& p, QPointF base, double size, const QColor& leaves, Rng& rng) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(110, 74, 46));
    p.drawRect(QRectF(base.x() - size * 0.06, base.y() - size * 0.45, size * 0.12, size * 0.45));
    for (int i = 0; i < 5; ++i) {
        const QPointF c(base.x() + rng.range(-0.22, 0.22) * size, base.y() - size * rng.range(0.55, 0.85));
        const double r = size * rng.range(0.2, 0.3);
        QRadialGradient g(c, r, c - QPointF(r * 0.4, r * 0.4));
        g.setColorAt(0, lighter(leaves, 0.25));
        g.setColorAt(1, darker(leaves, 0.2));
        p.setBrush(g);
        p.drawEllipse(c, r, r);
    }
}

void hotAirBalloon(QPainter& p, QPointF c, double r, const QColor& a, const QColor& b) {
    p.setPen(Qt::NoPen);
    QPainterPath envelope;
    envelope.moveTo(c.x(), c.y() + r * 1.25);
    envelope.cubicTo(c.x() - r * 1.5, c.y() + r * 0.2, c.x() - r, c.y() - r * 1.1, c.x(), c.y() - r * 1.1);
    envelope.cubicTo(c.x() + r, c.y() - r * 1.1, c.x() + r * 1.5, c.y() + r * 0.2, c.x(), c.y() + r * 1.25);
    p.save();
    p.setClipPath(envelope);
    for (int i = -3; i <= 3; ++i) {
        p.setBrush(i % 2 ? a : b);
        p.drawRect(QRectF(c.x() + i * r * 0.36 - r * 0.18, c.y() - r * 1.2, r * 0.36, r * 2.5));
    }
    QRadialGradient shade(c, r * 1.4, c - QPointF(r * 0.5, r * 0.5));
    shade.setColorAt(0, QColor(255, 255, 255, 70));
    shade.setColorAt(1, QColor(0, 0, 0, 70));
    p.setBrush(shade);
    p.drawRect(QRectF(c.x() - r * 1.5, c.y() - r * 1.5, r * 3, r * 3));
    p.restore();
    p.setPen(roundPen(QColor(90, 70, 50), std::max(1.0, r * 0.03)));
    p.drawLine(QPointF(c.x() - r * 0.3, c.y() + r * 1.1), QPointF(c.x() - r * 0.18, c.y() + r * 1.5));
    p.drawLine(QPointF(c.x() + r * 0.3, c.y() + r * 1.1), QPointF(c.x() + r * 0.18, c.y() + r * 1.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 100, 60));
    p.drawRect(QRectF(c.x() - r * 0.2, c.y() + r * 1.5, r * 0.4, r * 0.3));
}

void drawScene(QPainter& p, double w, double h, const SceneStyle& s) {
    Rng rng(s.seed);
    p.setRenderHint(QPainter::Antialiasing, true);
    const double horizonY = h * s.horizon;
    QLinearGradient sky(QPointF(0, 0), QPointF(0, horizonY));
    sky.setColorAt(0, s.skyTop);
    sky.setColorAt(1, s.skyBottom);
    p.fillRect(QRectF(0, 0, w, h), sky);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < s.stars; ++i) {
        const QPointF c(rng.range(0, w), rng.range(0, horizonY * 0.95));
        const double r = rng.uniform() < 0.08 ? rng.range(1.4, 2.2) : rng.range(0.5, 1.2);
        p.setBrush(QColor(255, 250, 230, int(rng.range(120, 255))));
        p.drawEllipse(c, r, r);
        if (r > 1.5) {
            QRadialGradient glow(c, r * 5);
            glow.setColorAt(0, QColor(255, 255, 240, 90));
            glow.setColorAt(1, QColor(255, 255, 240, 0));
            p.setBrush(glow);
            p.drawEllipse(c, r * 5, r * 5);
        }
    }
    const QPointF sunC(w * s.sunAt.x(), h * s.sunAt.y());
    const double sunR = h * 0.07;
    if (s.sun || s.moon) {
        QRadialGradient glow(sunC, sunR * 4);
        glow.setColorAt(0, withAlpha(s.sunColour, 150));
        glow.setColorAt(1, withAlpha(s.sunColour, 0));
        p.setBrush(glow);
        p.drawEllipse(sunC, sunR * 4, sunR * 4);
        QPainterPath disc;
        disc.addEllipse(sunC, sunR, sunR);
        if (s.moon) {
            QPainterPath bite;
            bite.addEllipse(sunC + QPointF(sunR * 0.45, -sunR * 0.25), sunR * 0.85, sunR * 0.85);
            disc = disc.subtracted(bite);
        }
        p.setBrush(lighter(s.sunColour, 0.3));
        p.drawPath(disc);
    }
    for (int i = 0; i < s.clouds; ++i) {
        const double cw = w * rng.range(0.12, 0.24);
        cloud(p, QPointF(rng.range(0, w), rng.range(h * 0.08, horizonY * 0.7)), cw, cw * 0.4, rng);
    }
    for (int i = 0; i < s.balloons; ++i) {
        static const QColor pairs[][2] = {{{230, 60, 60}, {250, 210, 70}}, {{60, 130, 230}, {250, 250, 220}},
                                          {{240, 130, 40}, {130, 60, 170}}};
        hotAirBalloon(p, QPointF(rng.range(w * 0.1, w * 0.9), rng.range(h * 0.15, horizonY * 0.75)),
                      h * rng.range(0.03, 0.07), pairs[i % 3][0], pairs[i % 3][1]);
    }
    for (int i = 0; i < s.mountainLayers; ++i) {
        const double t = s.mountainLayers > 1 ? double(i) / (s.mountainLayers - 1) : 1.0;
        const QColor c = mix(s.mountainFar, s.mountainNear, t);
        const double base = horizonY + h * 0.02 * i;
        const QPainterPath m = ridge(w, base, h * s.mountainHeight * (1.0 - 0.25 * t), h, rng, 0.08 + 0.05 * i);
        QLinearGradient g(QPointF(0, base - h * s.mountainHeight), QPointF(0, base));
        g.setColorAt(0, lighter(c, 0.12));
        g.setColorAt(1, darker(c, 0.08));
        p.setBrush(g);
        p.drawPath(m);
        if (s.ground == Ground::Snow && i == 0) {  // snow caps on the far range
            p.save();
            p.setClipPath(m);
            p.setBrush(QColor(245, 248, 252));
            p.drawRect(QRectF(0, 0, w, base - h * s.mountainHeight * 0.6));
            p.restore();
        }
    }
    if (s.water) {
        // Reflection of everything above the horizon, then the water's own colour over it.
        const QImage* device = dynamic_cast<QImage*>(p.device());
        if (device) {
            const QImage above = device->copy(0, 0, device->width(), int(horizonY * device->width() / w));
            const QImage mirrored = above.mirrored(false, true);
            p.save();
            p.setOpacity(0.55);
            p.drawImage(QRectF(0, horizonY, w, h - horizonY), mirrored,
                        QRectF(0, 0, mirrored.width(), std::min<double>(mirrored.height(), (h - horizonY) * device->width() / w)));
            p.restore();
        }
        QLinearGradient g(QPointF(0, horizonY), QPointF(0, h));
        g.setColorAt(0, withAlpha(s.waterTop, 150));
        g.setColorAt(1, withAlpha(s.waterBottom, 230));
        p.setBrush(g);
        p.drawRect(QRectF(0, horizonY, w, h - horizonY));
        for (int i = 0; i < 70; ++i) {
            const double y = horizonY + (h - horizonY) * std::pow(rng.uniform(), 1.6);
            const double len = w * rng.range(0.02, 0.08) * (1 + (y - horizonY) / h);
            const double x = (s.sun && rng.uniform() < 0.5) ? sunC.x() + rng.range(-1, 1) * sunR * 2 : rng.range(0, w);
            p.setBrush(withAlpha(s.sun ? lighter(s.sunColour, 0.3) : QColor(230, 240, 255), int(rng.range(60, 150))));
            p.drawRoundedRect(QRectF(x - len / 2, y, len, h * 0.004), 2, 2);
        }
    }
    if (s.ground != Ground::None && s.ground != Ground::Snow) {
        const QPainterPath g1 = ridge(w, horizonY + h * 0.1, h * 0.1, h, rng, 0.02);
        QLinearGradient g(QPointF(0, horizonY), QPointF(0, h));
        g.setColorAt(0, lighter(s.groundColour, 0.15));
        g.setColorAt(1, darker(s.groundColour, 0.2));
        p.setBrush(g);
        p.drawPath(g1);
        if (s.ground == Ground::Field) {  // rows of tulips running to the horizon
            static const QColor rows[] = {{236, 60, 80}, {250, 200, 60}, {240, 120, 180}, {250, 140, 40}, {170, 90, 220}};
            for (int r = 0; r < 14; ++r) {
                const double y0 = horizonY + h * 0.12 + r * r * h * 0.0016;
                const double size = 1.5 + r * 0.9;
                for (double x = -size; x < w + size; x += size * 2.6) {
                    p.setBrush(rows[(r + int(x / (w / 5))) % 5]);
                    p.drawEllipse(QPointF(x + rng.range(-size, size) * 0.3, y0 + rng.range(-1, 1)), size, size * 1.2);
                }
            }
        }
        if (s.ground == Ground::Sand) {
            p.setBrush(withAlpha(darker(s.groundColour, 0.15), 120));
            for (int i = 0; i < 6; ++i) p.drawPath(ridge(w, horizonY + h * (0.2 + i * 0.07), h * 0.03, h, rng, 0.01));
        }
    }
    for (int i = 0; i < s.trees; ++i) {
        const double x = rng.range(0, w);
        const double y = horizonY + h * rng.range(0.06, 0.25);
        tree(p, QPointF(x, y), h * (0.12 + (y - horizonY) / h * 0.8), QColor(60, 150, 70), rng);
    }
    static const QColor petals[] = {{250, 90, 120}, {250, 220, 80}, {250, 250, 250}, {180, 110, 230}, {250, 150, 60}};
    for (int i = 0; i < s.flowers; ++i) {
        const double t = std::pow(rng.uniform(), 0.7);
        const double y = horizonY + h * 0.12 + (h - horizonY - h * 0.12) * t;
        const double r = 1.5 + t * h * 0.012;
        const QPointF c(rng.range(0, w), y);
        p.setBrush(petals[rng.below(5)]);
        for (int k = 0; k < 5; ++k) {
            const double a = k * 2 * kPi / 5;
            p.drawEllipse(c + QPointF(std::cos(a) * r, std::sin(a) * r), r * 0.75, r * 0.75);
        }
        p.setBrush(QColor(250, 210, 60));
        p.drawEllipse(c, r * 0.5, r * 0.5);
    }
}

SceneStyle backgroundStyle(int n) {
    SceneStyle s;
    s.seed = std::uint32_t(100 + n);
    switch (n) {
    case 1:  // sky with clouds over green hills
        s.skyTop = QColor(52, 120, 214);
        s.skyBottom = QColor(178, 218, 248);
        s.horizon = 0.78;
        s.clouds = 9;
        s.mountainLayers = 2;
        s.mountainFar = QColor(120, 180, 120);
        s.mountainNear = QColor(70, 160, 80);
        s.mountainHeight = 0.12;
        break;
    case 2:  // sunset sea
        s.skyTop = QColor(60, 44, 120);
        s.skyBottom = QColor(250, 150, 90);
        s.horizon = 0.62;
        s.sun = true;
        s.sunAt = QPointF(0.55, 0.55);
        s.sunColour = QColor(255, 190, 110);
        s.clouds = 3;
        s.mountainLayers = 1;
        s.mountainFar = QColor(90, 60, 110);
        s.mountainNear = QColor(90, 60, 110);
        s.mountainHeight = 0.05;
        s.water = true;
        s.waterTop = QColor(200, 110, 110);
        s.waterBottom = QColor(40, 40, 100);
        break;
    case 3:  // night stars
        s.skyTop = QColor(8, 12, 40);
        s.skyBottom = QColor(40, 54, 110);
        s.horizon = 0.8;
        s.stars = 700;
        s.moon = true;
        s.sunAt = QPointF(0.72, 0.2);
        s.sunColour = QColor(250, 240, 200);
        s.mountainLayers = 2;
        s.mountainFar = QColor(40, 46, 90);
        s.mountainNear = QColor(26, 30, 60);
        s.mountainHeight = 0.12;
        break;
    default:  // spring meadow
        s.skyTop = QColor(110, 170, 236);
        s.skyBottom = QColor(220, 236, 250);
        s.horizon = 0.55;
        s.clouds = 5;
        s.sun = true;
        s.sunAt = QPointF(0.2, 0.16);
        s.sunColour = QColor(255, 240, 180);
        s.mountainLayers = 2;
        s.mountainFar = QColor(150, 180, 214);
        s.mountainNear = QColor(110, 160, 130);
        s.mountainHeight = 0.14;
        s.ground = Ground::Meadow;
        s.groundColour = QColor(100, 180, 70);
        s.flowers = 500;
        s.trees = 4;
        break;
    }
    return s;
}

void underWater(QPainter& p, double w, double h) {
    Rng rng(77);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient sea(QPointF(0, 0), QPointF(0, h));
    sea.setColorAt(0, QColor(40, 170, 200));
    sea.setColorAt(0.6, QColor(16, 90, 150));
    sea.setColorAt(1, QColor(10, 50, 100));
    p.fillRect(QRectF(0, 0, w, h), sea);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 7; ++i) {  // light rays
        const double x = rng.range(0, w), spread = rng.range(40, 110);
        QLinearGradient g(QPointF(0, 0), QPointF(0, h * 0.8));
        g.setColorAt(0, QColor(255, 255, 255, 60));
        g.setColorAt(1, QColor(255, 255, 255, 0));
        p.setBrush(g);
        p.drawPolygon(QPolygonF({QPointF(x, 0), QPointF(x + spread, 0), QPointF(x + spread * 3 - 200, h * 0.8),
                                 QPointF(x - 200, h * 0.8)}));
    }
    p.setBrush(QColor(226, 204, 150));
    p.drawPath(ridge(w, h * 0.9, h * 0.06, h, rng, 0.03));
    for (int i = 0; i < 14; ++i) {  // seaweed
        const double x = rng.range(0, w), tall = h * rng.range(0.15, 0.35);
        QPainterPath weed;
        weed.moveTo(x, h * 0.93);
        weed.cubicTo(x + 30, h * 0.93 - tall * 0.3, x - 30, h * 0.93 - tall * 0.6, x + 10, h * 0.93 - tall);
        p.setBrush(Qt::NoBrush);
        p.setPen(roundPen(i % 2 ? QColor(40, 140, 80) : QColor(70, 170, 90), rng.range(6, 12)));
        p.drawPath(weed);
    }
    p.setPen(roundPen(QColor(220, 240, 255, 160), 2));
    p.setBrush(QColor(255, 255, 255, 40));
    for (int i = 0; i < 40; ++i) {
        const double r = rng.range(3, 12);
        p.drawEllipse(QPointF(rng.range(0, w), rng.range(0, h * 0.85)), r, r);
    }
}

void pastelHearts(QPainter& p, double w, double h) {
    Rng rng(66);
    p.setRenderHint(QPainter::Antialiasing, true);
    QRadialGradient g(QPointF(w / 2, h * 0.4), w * 0.8);
    g.setColorAt(0, QColor(255, 236, 240));
    g.setColorAt(1, QColor(240, 170, 196));
    p.fillRect(QRectF(0, 0, w, h), g);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 50; ++i) {
        const double r = rng.range(10, 60);
        p.setBrush(QColor(255, 255, 255, int(rng.range(30, 90))));
        p.drawEllipse(QPointF(rng.range(0, w), rng.range(0, h)), r, r);
    }
    static const QColor colours[] = {{250, 120, 160}, {240, 90, 130}, {250, 180, 200}, {230, 140, 200}};
    for (int i = 0; i < 36; ++i) {
        const double s = rng.range(24, 90);
        p.setBrush(withAlpha(colours[i % 4], int(rng.range(70, 170))));
        p.save();
        const QPointF c(rng.range(0, w), rng.range(0, h));
        p.translate(c);
        p.rotate(rng.range(-25, 25));
        p.drawPath(heartPath(QRectF(-s / 2, -s / 2, s, s)));
        p.restore();
    }
}

void warmPaper(QPainter& p, double w, double h) {
    Rng rng(55);
    QRadialGradient g(QPointF(w / 2, h / 2), w * 0.7);
    g.setColorAt(0, QColor(246, 232, 206));
    g.setColorAt(1, QColor(196, 160, 116));
    p.fillRect(QRectF(0, 0, w, h), g);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (int i = 0; i < 3000; ++i) {  // paper fibres
        const QPointF a(rng.range(0, w), rng.range(0, h));
        const double ang = rng.range(0, 2 * kPi), len = rng.range(3, 14);
        p.setPen(QPen(rng.uniform() < 0.5 ? QColor(180, 150, 110, 50) : QColor(255, 250, 236, 60), 1));
        p.drawLine(a, a + QPointF(std::cos(ang) * len, std::sin(ang) * len));
    }
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 14; ++i) {  // pressed flowers in the margins
        const QPointF c = i % 2 ? QPointF(rng.range(0, w * 0.12), rng.range(0, h)) : QPointF(rng.range(w * 0.88, w), rng.range(0, h));
        const double r = rng.range(10, 22);
        p.setBrush(QColor(220, 130, 130, 120));
        for (int k = 0; k < 5; ++k) {
            const double a = k * 2 * kPi / 5;
            p.drawEllipse(c + QPointF(std::cos(a) * r, std::sin(a) * r), r * 0.7, r * 0.7);
        }
        p.setBrush(QColor(230, 190, 90, 160));
        p.drawEllipse(c, r * 0.4, r * 0.4);
    }
}

// Stylised portrait of a person: shoulders and head against a soft, blurred-looking backdrop.
void figure(QPainter& p, double w, double h, int n) {
    Rng rng(std::uint32_t(300 + n));
    p.setRenderHint(QPainter::Antialiasing, true);
    static const QColor backs[][2] = {{{250, 214, 170}, {230, 130, 120}},
                                      {{170, 220, 240}, {80, 130, 200}},
                                      {{210, 240, 190}, {90, 160, 110}},
                                      {{240, 210, 240}, {150, 110, 190}}};
    static const QColor clothes[] = {{60, 110, 200}, {230, 90, 80}, {250, 190, 60}, {60, 160, 140}};
    static const QColor skins[] = {{240, 200, 170}, {200, 150, 110}, {250, 214, 190}, {160, 110, 80}};
    static const QColor hairs[] = {{80, 50, 30}, {30, 26, 30}, {200, 150, 70}, {120, 60, 40}};
    QLinearGradient g(QPointF(0, 0), QPointF(w * 0.3, h));
    g.setColorAt(0, backs[n % 4][0]);
    g.setColorAt(1, backs[n % 4][1]);
    p.fillRect(QRectF(0, 0, w, h), g);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 30; ++i) {  // out-of-focus lights
        const double r = rng.range(w * 0.03, w * 0.12);
        p.setBrush(QColor(255, 255, 240, int(rng.range(25, 80))));
        p.drawEllipse(QPointF(rng.range(0, w), rng.range(0, h)), r, r);
    }
    const double cx = w * (0.5 + rng.range(-0.05, 0.05));
    const QColor cloth = clothes[n % 4], skin = skins[n % 4], hair = hairs[n % 4];
    QPainterPath body;
    body.moveTo(cx - w * 0.46, h);
    body.cubicTo(cx - w * 0.46, h * 0.72, cx - w * 0.3, h * 0.64, cx, h * 0.64);
    body.cubicTo(cx + w * 0.3, h * 0.64, cx + w * 0.46, h * 0.72, cx + w * 0.46, h);
    body.closeSubpath();
    QLinearGradient cg(QPointF(cx - w * 0.4, 0), QPointF(cx + w * 0.4, 0));
    cg.setColorAt(0, lighter(cloth, 0.15));
    cg.setColorAt(1, darker(cloth, 0.25));
    p.setBrush(skin);
    p.drawRoundedRect(QRectF(cx - w * 0.07, h * 0.5, w * 0.14, h * 0.18), w * 0.05, w * 0.05);
    p.setBrush(cg);
    p.drawPath(body);
    const QPointF head(cx, h * 0.42);
    const double hr = w * 0.17;
    // Hair behind the head (long for some).
    p.setBrush(hair);
    if (n % 2 == 0) p.drawRoundedRect(QRectF(head.x() - hr * 1.15, head.y() - hr, hr * 2.3, hr * 2.6), hr * 0.8, hr * 0.8);
    QRadialGradient sg(head, hr * 1.3, head - QPointF(hr * 0.4, hr * 0.4));
    sg.setColorAt(0, lighter(skin, 0.15));
    sg.setColorAt(1, darker(skin, 0.12));
    p.setBrush(sg);
    p.drawEllipse(head, hr, hr * 1.2);
    p.setBrush(hair);
    QPainterPath fringe;
    fringe.moveTo(head.x() - hr * 1.05, head.y() - hr * 0.1);
    fringe.cubicTo(head.x() - hr * 1.1, head.y() - hr * 1.5, head.x() + hr * 1.1, head.y() - hr * 1.5,
                   head.x() + hr * 1.05, head.y() - hr * 0.1);
    fringe.cubicTo(head.x() + hr * 0.6, head.y() - hr * 0.7, head.x() - hr * 0.2, head.y() - hr * 0.8,
                   head.x() - hr * 1.05, head.y() - hr * 0.1);
    p.drawPath(fringe);
    // A calm face: closed eyes and a smile.
    p.setBrush(Qt::NoBrush);
    p.setPen(roundPen(darker(skin, 0.5), w * 0.008));
    p.drawArc(QRectF(head.x() - hr * 0.55, head.y() - hr * 0.05, hr * 0.35, hr * 0.2), 200 * 16, 140 * 16);
    p.drawArc(QRectF(head.x() + hr * 0.2, head.y() - hr * 0.05, hr * 0.35, hr * 0.2), 200 * 16, 140 * 16);
    p.drawArc(QRectF(head.x() - hr * 0.3, head.y() + hr * 0.35, hr * 0.6, hr * 0.35), 200 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 140, 140, 90));
    p.drawEllipse(head + QPointF(-hr * 0.55, hr * 0.35), hr * 0.18, hr * 0.12);
    p.drawEllipse(head + QPointF(hr * 0.55, hr * 0.35), hr * 0.18, hr * 0.12);
    if (n == 1) {  // a balloon on a string
        p.setPen(roundPen(QColor(240, 240, 240), 2));
        p.drawLine(QPointF(w * 0.85, h * 0.75), QPointF(w * 0.82, h * 0.3));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 50, 60));
        p.drawEllipse(QPointF(w * 0.82, h * 0.22), w * 0.08, w * 0.1);
    }
}

QImage render(int w, int h, const std::function<void(QPainter&, double, double)>& draw) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    draw(p, w, h);
    return img;
}

}  // namespace

QImage background(int n) {
    const int w = 1366, h = 800;
    switch (n) {
    case 5: return render(w, h, underWater);
    case 6: return render(w, h, pastelHearts);
    case 7: return render(w, h, warmPaper);
    default: {
        const SceneStyle s = backgroundStyle(n);
        return render(w, h, [&s](QPainter& p, double pw, double ph) { drawScene(p, pw, ph, s); });
    }
    }
}

namespace {

SceneStyle photoStyle(int n, bool portrait) {
    SceneStyle s;
    s.seed = std::uint32_t(portrait ? 500 + n : 400 + n);
    switch (n % 9) {
    case 0:  // mountains at dawn over a lake
        s.skyTop = QColor(120, 140, 210); s.skyBottom = QColor(250, 200, 170); s.horizon = 0.58;
        s.sun = true; s.sunAt = QPointF(0.3, 0.5); s.sunColour = QColor(255, 210, 150);
        s.mountainLayers = 3; s.mountainFar = QColor(170, 160, 200); s.mountainNear = QColor(70, 80, 120);
        s.mountainHeight = 0.3; s.water = true; s.waterTop = QColor(150, 140, 190); s.waterBottom = QColor(50, 60, 110);
        break;
    case 1:  // lake with forest
        s.skyTop = QColor(80, 150, 230); s.skyBottom = QColor(210, 232, 250); s.horizon = 0.55; s.clouds = 4;
        s.mountainLayers = 2; s.mountainFar = QColor(100, 150, 130); s.mountainNear = QColor(40, 110, 70);
        s.mountainHeight = 0.15; s.water = true; s.waterTop = QColor(90, 150, 170); s.waterBottom = QColor(30, 80, 100);
        break;
    case 2:  // tulip field
        s.skyTop = QColor(90, 160, 240); s.skyBottom = QColor(230, 240, 250); s.horizon = 0.45; s.clouds = 5;
        s.ground = Ground::Field; s.groundColour = QColor(90, 170, 70); s.trees = 2;
        break;
    case 3:  // beach
        s.skyTop = QColor(40, 140, 230); s.skyBottom = QColor(170, 220, 250); s.horizon = 0.5; s.clouds = 3;
        s.sun = true; s.sunAt = QPointF(0.8, 0.15); s.water = true;
        s.waterTop = QColor(40, 170, 200); s.waterBottom = QColor(20, 110, 170);
        s.ground = Ground::Sand; s.groundColour = QColor(236, 210, 150);
        break;
    case 4:  // dusk hills with balloons
        s.skyTop = QColor(100, 90, 170); s.skyBottom = QColor(250, 180, 140); s.horizon = 0.7; s.balloons = 5;
        s.mountainLayers = 3; s.mountainFar = QColor(170, 140, 170); s.mountainNear = QColor(90, 80, 110);
        s.mountainHeight = 0.16;
        break;
    case 5:  // snowy peaks
        s.skyTop = QColor(60, 120, 210); s.skyBottom = QColor(200, 226, 250); s.horizon = 0.7; s.clouds = 2;
        s.mountainLayers = 3; s.mountainFar = QColor(150, 170, 210); s.mountainNear = QColor(70, 100, 140);
        s.mountainHeight = 0.4; s.ground = Ground::Snow;
        break;
    case 6:  // golden dunes
        s.skyTop = QColor(230, 160, 90); s.skyBottom = QColor(250, 226, 170); s.horizon = 0.5;
        s.sun = true; s.sunAt = QPointF(0.5, 0.3); s.sunColour = QColor(255, 240, 200);
        s.ground = Ground::Sand; s.groundColour = QColor(220, 160, 90);
        break;
    case 7:  // meadow with trees
        s.skyTop = QColor(110, 170, 240); s.skyBottom = QColor(226, 240, 250); s.horizon = 0.5; s.clouds = 6;
        s.ground = Ground::Meadow; s.groundColour = QColor(110, 190, 80); s.trees = 6; s.flowers = 400;
        break;
    default:  // starry lake
        s.skyTop = QColor(10, 16, 50); s.skyBottom = QColor(60, 70, 140); s.horizon = 0.6; s.stars = 500;
        s.moon = true; s.sunAt = QPointF(0.25, 0.2); s.sunColour = QColor(250, 240, 210);
        s.mountainLayers = 2; s.mountainFar = QColor(50, 60, 110); s.mountainNear = QColor(30, 36, 70);
        s.mountainHeight = 0.18; s.water = true; s.waterTop = QColor(50, 60, 120); s.waterBottom = QColor(10, 20, 50);
        break;
    }
    return s;
}

}  // namespace

QImage landscapePhoto(int n) {
    const SceneStyle s = photoStyle(n - 1, false);
    return render(1024, 768, [&s](QPainter& p, double w, double h) { drawScene(p, w, h, s); });
}

QImage portraitPhoto(int n) {
    // Half are people, half tall landscapes.
    if (n % 2 == 1) return render(576, 768, [n](QPainter& p, double w, double h) { figure(p, w, h, n / 2); });
    const SceneStyle s = photoStyle(n + 2, true);
    return render(576, 768, [&s](QPainter& p, double w, double h) { drawScene(p, w, h, s); });
}

}  // namespace kalimo::demo
