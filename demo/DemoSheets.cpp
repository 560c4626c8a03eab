// Animation sheets (cartoons on a white key) and frame pictures (decorations and borders on a black
// key, and full pages for soft masks). The cell layouts are the ones the demo scene script uses.

#include "demo/DemoArt.h"
#include "demo/Paint.h"

#include <QLinearGradient>
#include <QPolygonF>
#include <QRadialGradient>
#include <QTransform>

#include <cmath>
#include <functional>

namespace kalimo::demo {

using namespace paint;

namespace {

constexpr int kFactor = 3;
constexpr QRgb kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

// Makes a see-through window: the flattened picture has the exact key colour there.
void punch(QPainter& p, const QPainterPath& path) {
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPath(path);
    p.restore();
}

void punchRect(QPainter& p, const QRectF& r, double radius = 0) {
    QPainterPath path;
    if (radius > 0) path.addRoundedRect(r, radius, radius);
    else path.addRect(r);
    punch(p, path);
}

// Paints cells of w×h (frames per row `perRow`, `count` frames) onto a keyed sheet.
QImage sheet(int width, int height, QRgb key, const std::function<void(QPainter&)>& draw) {
    QImage big = layer(width, height, kFactor);
    {
        QPainter p(&big);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.scale(kFactor, kFactor);
        draw(p);
    }
    return flatten(big, kFactor, key);
}

void cells(QPainter& p, int cellW, int cellH, int perRow, int count, int rowOffset,
           const std::function<void(QPainter&, int, double)>& frame) {
    for (int i = 0; i < count; ++i) {
        p.save();
        p.translate((i % perRow) * cellW, (rowOffset + i / perRow) * cellH);
        p.setClipRect(QRectF(1, 1, cellW - 2, cellH - 2));
        frame(p, i, double(i) / count);
        p.restore();
    }
}

// ---- animation sheets -----------------------------------------------------------------------

void bird(QPainter& p, int, double phase) {
    // Cell 120×90, flying to the right; the wings beat once over the eight frames.
    const double beat = std::sin(phase * 2 * kPi);
    const QColor blue(50, 110, 200), belly(250, 200, 120);
    auto wing = [&](double lift, const QColor& c) {
        QPainterPath w;
        w.moveTo(52, 44);
        w.cubicTo(44, 44 - 30 * lift, 30, 44 - 40 * lift, 18, 44 - 38 * lift);
        w.cubicTo(34, 44 - 18 * lift, 44, 48, 62, 50);
        w.closeSubpath();
        p.setBrush(c);
        p.setPen(roundPen(darker(c, 0.35), 1.2));
        p.drawPath(w);
    };
    wing(beat * 0.9, darker(blue, 0.2));  // far wing
    QPainterPath body;
    body.moveTo(20, 46);
    body.cubicTo(40, 36, 70, 34, 84, 40);
    body.cubicTo(92, 44, 88, 56, 74, 58);
    body.cubicTo(54, 60, 36, 56, 20, 46);
    QLinearGradient g(QPointF(0, 36), QPointF(0, 60));
    g.setColorAt(0, lighter(blue, 0.15));
    g.setColorAt(1, belly);
    p.setBrush(g);
    p.setPen(roundPen(darker(blue, 0.4), 1.2));
    p.drawPath(body);
    p.setBrush(blue);
    p.drawPolygon(QPolygonF({QPointF(22, 46), QPointF(4, 36), QPointF(8, 47), QPointF(4, 56)}));  // tail
    p.setBrush(lighter(blue, 0.1));
    p.drawEllipse(QPointF(86, 38), 11, 10);
    p.setBrush(QColor(250, 170, 40));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(95, 35), QPointF(106, 39), QPointF(95, 42)}));
    p.setBrush(QColor(30, 30, 40));
    p.drawEllipse(QPointF(89, 35), 2.2, 2.2);
    wing(beat, blue);  // near wing
}

void butterflyFrame(QPainter& p, int, double phase) {
    // Cell 100×90; the wings fold and open.
    const double open = 0.25 + 0.75 * std::abs(std::cos(phase * kPi));
    const QColor wingColour(240, 120, 40), spots(250, 220, 90), edge(80, 40, 30);
    p.translate(50, 45);
    for (int side : {-1, 1}) {
        p.save();
        p.scale(side * open, 1);
        QPainterPath upper;
        upper.moveTo(0, -3);
        upper.cubicTo(10, -38, 44, -40, 42, -18);
        upper.cubicTo(40, -6, 22, 0, 0, 2);
        QPainterPath lower;
        lower.moveTo(0, 2);
        lower.cubicTo(28, 2, 36, 20, 28, 32);
        lower.cubicTo(18, 40, 4, 22, 0, 8);
        p.setPen(roundPen(edge, 2));
        p.setBrush(darker(wingColour, 0.1));
        p.drawPath(lower);
        p.setBrush(wingColour);
        p.drawPath(upper);
        p.setPen(Qt::NoPen);
        p.setBrush(spots);
        p.drawEllipse(QPointF(28, -20), 5, 4);
        p.drawEllipse(QPointF(20, 20), 4, 4);
        p.setBrush(edge);
        p.drawEllipse(QPointF(38, -18), 2, 2);
        p.restore();
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 50, 40));
    p.drawEllipse(QPointF(0, 4), 3.5, 18);
    p.drawEllipse(QPointF(0, -16), 4, 4);
    p.setPen(roundPen(QColor(70, 50, 40), 1.5));
    p.drawLine(QPointF(0, -18), QPointF(-8, -34));
    p.drawLine(QPointF(0, -18), QPointF(8, -34));
}

void starFrame(QPainter& p, int, double phase) {
    // Cell 80×80: a golden star turning a fifth of a turn (it then looks the same) and pulsing.
    const QPointF c(40, 40);
    const double pulse = 1.0 + 0.08 * std::sin(phase * 2 * kPi);
    const QPainterPath s = starPath(c, 5, 34 * pulse, 14 * pulse, phase * 72);
    QRadialGradient g(c, 34, c - QPointF(6, 8));
    g.setColorAt(0, QColor(255, 246, 180));
    g.setColorAt(0.5, QColor(250, 200, 40));
    g.setColorAt(1, QColor(220, 140, 20));
    p.setBrush(g);
    p.setPen(roundPen(QColor(180, 110, 20), 2));
    p.drawPath(s);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 250, 220, 200));
    p.drawEllipse(c - QPointF(6, 9), 5, 3.5);
}

void petalFrame(QPainter& p, int, double phase) {
    // Cell 60×60: a cherry petal tumbling (turning and flipping).
    p.translate(30, 30);
    p.rotate(phase * 360);
    p.scale(0.35 + 0.65 * std::abs(std::cos(phase * 2 * kPi)), 1);
    QPainterPath petal;
    petal.moveTo(0, 22);
    petal.cubicTo(20, 8, 18, -20, 4, -24);
    petal.lineTo(0, -17);
    petal.lineTo(-4, -24);
    petal.cubicTo(-18, -20, -20, 8, 0, 22);
    QRadialGradient g(QPointF(0, 16), 40);
    g.setColorAt(0, QColor(240, 120, 160));
    g.setColorAt(1, QColor(252, 200, 216));
    p.setBrush(g);
    p.setPen(roundPen(QColor(210, 110, 140), 1.2));
    p.drawPath(petal);
}

void heartFrame(QPainter& p, int, double phase) {
    // Cell 100×90: a heart beating twice over the six frames.
    const double beat = 0.82 + 0.18 * std::pow(std::abs(std::sin(phase * 2 * kPi)), 2);
    const double w = 84 * beat, h = 76 * beat;
    const QRectF r(50 - w / 2, 46 - h / 2, w, h);
    QRadialGradient g(r.center(), w * 0.7, QPointF(r.left() + w * 0.3, r.top() + h * 0.28));
    g.setColorAt(0, QColor(255, 170, 190));
    g.setColorAt(0.45, QColor(230, 40, 80));
    g.setColorAt(1, QColor(150, 20, 50));
    p.setBrush(g);
    p.setPen(roundPen(QColor(130, 20, 40), 2));
    p.drawPath(heartPath(r));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 230, 236, 210));
    p.drawEllipse(QPointF(r.left() + w * 0.27, r.top() + h * 0.25), w * 0.08, h * 0.06);
}

void fishFrame(QPainter& p, int i, double phase, int species) {
    // Cell 120×80, swimming to the left with a wagging tail.
    const double wag = std::sin(phase * 2 * kPi) * 8;
    const QColor body = species == 0 ? QColor(250, 120, 30) : QColor(50, 100, 220);
    const QColor fin = species == 0 ? QColor(250, 170, 60) : QColor(250, 210, 50);
    p.setBrush(fin);
    p.setPen(roundPen(darker(fin, 0.4), 1.2));
    p.drawPolygon(QPolygonF({QPointF(84, 40), QPointF(112, 22 + wag), QPointF(106, 40), QPointF(112, 58 + wag)}));
    p.drawPolygon(QPolygonF({QPointF(40, 22), QPointF(60, 8), QPointF(70, 24)}));
    QLinearGradient g(QPointF(0, 20), QPointF(0, 62));
    g.setColorAt(0, lighter(body, 0.15));
    g.setColorAt(1, darker(body, 0.2));
    p.setBrush(g);
    p.setPen(roundPen(darker(body, 0.45), 1.2));
    p.drawEllipse(QRectF(10, 18, 80, 44));
    if (species == 0) {
        p.setPen(roundPen(QColor(250, 246, 240), 7));
        p.drawLine(QPointF(36, 22), QPointF(34, 58));
        p.drawLine(QPointF(62, 20), QPointF(62, 60));
    } else {
        p.setPen(roundPen(QColor(40, 40, 90), 4));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(30, 28, 44, 22), 20 * 16, 150 * 16);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 250, 250));
    p.drawEllipse(QPointF(26, 34), 5, 5);
    p.setBrush(QColor(30, 30, 40));
    p.drawEllipse(QPointF(25, 34), 2.6, 2.6);
    (void)i;
}

void bubblesFrame(QPainter& p, int i, double) {
    // Cell 120×80: bubbles rising through the cell.
    p.setPen(roundPen(QColor(120, 180, 230), 2));
    p.setBrush(QColor(200, 226, 246, 120));
    for (int k = 0; k < 5; ++k) {
        const double y = std::fmod(70 - k * 16 - i * 4 + 80, 80);
        const double r = 4 + k % 3 * 2;
        p.drawEllipse(QPointF(30 + k * 14 + std::sin(k + i) * 4, y), r, r);
    }
}

void overlays(QPainter& p) {
    // Card overlays on black: (0,0,400,300) gold photo corners, (400,0,400,300) paper tapes,
    // (800,0,300,400) heart corners for portrait cards.
    const QColor gold(226, 176, 60);
    p.setPen(roundPen(darker(gold, 0.4), 2));
    QLinearGradient g(QPointF(0, 0), QPointF(60, 60));
    g.setColorAt(0, lighter(gold, 0.4));
    g.setColorAt(1, darker(gold, 0.2));
    p.setBrush(g);
    for (int c = 0; c < 4; ++c) {
        const bool right = c % 2, bottom = c / 2;
        const double x = right ? 400 : 0, y = bottom ? 300 : 0, sx = right ? -1 : 1, sy = bottom ? -1 : 1;
        p.drawPolygon(QPolygonF({QPointF(x + sx * 2, y + sy * 2), QPointF(x + sx * 64, y + sy * 2),
                                 QPointF(x + sx * 2, y + sy * 64)}));
    }
    const QColor tape(240, 210, 150);
    p.setPen(Qt::NoPen);
    for (int c = 0; c < 2; ++c) {
        p.save();
        p.translate(c ? 770 : 430, 28);
        p.rotate(c ? 35 : -35);
        p.setBrush(withAlpha(tape, 255));
        p.drawRect(QRectF(-60, -18, 120, 36));
        p.setBrush(QColor(220, 150, 150));
        for (int k = -50; k < 60; k += 20) p.drawEllipse(QPointF(k, 0), 4, 4);
        p.restore();
    }
    p.save();
    p.translate(480, 268);
    p.rotate(8);
    p.setBrush(QColor(170, 210, 240));
    p.drawRect(QRectF(-50, -15, 100, 30));
    p.restore();
    for (int c = 0; c < 4; ++c) {
        const bool right = c % 2, bottom = c / 2;
        const QPointF at(right ? 1100 - 36 : 800 + 36, bottom ? 400 - 36 : 36);
        p.setBrush(QColor(230, 60, 100));
        p.setPen(roundPen(QColor(250, 200, 210), 2));
        p.drawPath(heartPath(QRectF(at.x() - 26, at.y() - 24, 52, 48)));
    }
}

void hotAirBalloonSheet(QPainter& p) {
    // One frame, 140×180.
    const QPointF c(70, 70);
    const double r = 56;
    QPainterPath envelope;
    envelope.moveTo(c.x(), c.y() + r * 1.25);
    envelope.cubicTo(c.x() - r * 1.5, c.y() + r * 0.2, c.x() - r, c.y() - r * 1.1, c.x(), c.y() - r * 1.1);
    envelope.cubicTo(c.x() + r, c.y() - r * 1.1, c.x() + r * 1.5, c.y() + r * 0.2, c.x(), c.y() + r * 1.25);
    p.save();
    p.setClipPath(envelope);
    static const QColor stripes[] = {{230, 60, 60}, {250, 200, 60}, {60, 150, 230}, {250, 200, 60}};
    p.setPen(Qt::NoPen);
    for (int i = -4; i <= 4; ++i) {
        p.setBrush(stripes[(i + 4) % 4]);
        p.drawRect(QRectF(c.x() + i * 18 - 9, 0, 18, 140));
    }
    QRadialGradient shade(c, r * 1.4, c - QPointF(r * 0.5, r * 0.5));
    shade.setColorAt(0, QColor(255, 255, 255, 60));
    shade.setColorAt(1, QColor(0, 0, 0, 80));
    p.setBrush(shade);
    p.drawRect(QRectF(0, 0, 140, 140));
    p.restore();
    p.setBrush(Qt::NoBrush);
    p.setPen(roundPen(QColor(120, 80, 50), 2));
    p.drawPath(envelope);
    p.drawLine(QPointF(52, 138), QPointF(58, 156));
    p.drawLine(QPointF(88, 138), QPointF(82, 156));
    p.setPen(roundPen(QColor(110, 70, 40), 1.5));
    p.setBrush(QColor(170, 110, 60));
    p.drawRoundedRect(QRectF(56, 156, 28, 20), 3, 3);
}

// ---- frame pictures -------------------------------------------------------------------------

void flourish(QPainter& p) {
    // A gold corner ornament in a 200×200 cell, for the top-left corner.
    const QColor gold(226, 180, 70);
    QLinearGradient g(QPointF(0, 0), QPointF(200, 200));
    g.setColorAt(0, lighter(gold, 0.35));
    g.setColorAt(1, darker(gold, 0.25));
    p.setPen(QPen(QBrush(g), 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath arcs;
    arcs.moveTo(12, 190);
    arcs.lineTo(12, 40);
    arcs.cubicTo(12, 20, 20, 12, 40, 12);
    arcs.lineTo(190, 12);
    arcs.moveTo(30, 150);
    arcs.cubicTo(30, 70, 70, 30, 150, 30);
    arcs.moveTo(150, 30);
    arcs.cubicTo(170, 30, 172, 54, 154, 56);
    arcs.moveTo(30, 150);
    arcs.cubicTo(30, 170, 54, 172, 56, 154);
    arcs.moveTo(46, 46);
    arcs.cubicTo(70, 90, 90, 70, 100, 100);
    p.drawPath(arcs);
    p.setPen(roundPen(darker(gold, 0.35), 2));
    for (QPointF c : {QPointF(100, 100), QPointF(40, 40)}) {
        p.setBrush(QColor(230, 70, 90));
        for (int k = 0; k < 5; ++k) {
            const double a = k * 2 * kPi / 5;
            p.drawEllipse(c + QPointF(std::cos(a) * 10, std::sin(a) * 10), 8, 8);
        }
        p.setBrush(QColor(250, 220, 90));
        p.drawEllipse(c, 6, 6);
    }
    p.setBrush(QColor(80, 160, 80));
    for (QPointF c : {QPointF(122, 80), QPointF(80, 122), QPointF(170, 40), QPointF(40, 170)}) p.drawEllipse(c, 9, 5);
}

void decorations(QPainter& p) {
    // Corners (200×200 each): top-left (0,0), top-right (200,0), bottom-left (400,0),
    // bottom-right (600,0).
    for (int c = 0; c < 4; ++c) {
        p.save();
        p.translate(c * 200, 0);
        p.setClipRect(QRectF(0, 0, 200, 200));
        const bool right = c == 1 || c == 3, bottom = c >= 2;
        p.translate(right ? 200 : 0, bottom ? 200 : 0);
        p.scale(right ? -1 : 1, bottom ? -1 : 1);
        flourish(p);
        p.restore();
    }
    // Ribbon banner (800,0,560,140).
    {
        const QColor red(210, 40, 60);
        p.setPen(roundPen(darker(red, 0.4), 2));
        p.setBrush(darker(red, 0.25));
        p.drawPolygon(QPolygonF({QPointF(810, 40), QPointF(900, 40), QPointF(900, 120), QPointF(810, 120), QPointF(840, 80)}));
        p.drawPolygon(QPolygonF({QPointF(1350, 40), QPointF(1260, 40), QPointF(1260, 120), QPointF(1350, 120), QPointF(1320, 80)}));
        QLinearGradient g(QPointF(0, 20), QPointF(0, 110));
        g.setColorAt(0, lighter(red, 0.25));
        g.setColorAt(1, darker(red, 0.15));
        p.setBrush(g);
        QPainterPath band;
        band.moveTo(870, 20);
        band.quadTo(1080, 0, 1290, 20);
        band.lineTo(1290, 100);
        band.quadTo(1080, 80, 870, 100);
        band.closeSubpath();
        p.drawPath(band);
        p.setPen(roundPen(QColor(250, 210, 110), 3));
        p.setBrush(Qt::NoBrush);
        QPainterPath stitch;
        stitch.moveTo(880, 30);
        stitch.quadTo(1080, 10, 1280, 30);
        stitch.moveTo(880, 90);
        stitch.quadTo(1080, 70, 1280, 90);
        p.drawPath(stitch);
    }
    // Film strip (0,220,1024,110): sprocket holes and picture windows stay black (see-through).
    {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(44, 40, 48));
        p.drawRect(QRectF(0, 220, 1024, 110));
        for (int x = 8; x < 1024; x += 32) {
            punchRect(p, QRectF(x, 228, 16, 12), 3);
            punchRect(p, QRectF(x, 310, 16, 12), 3);
        }
        for (int x = 20; x + 150 < 1024; x += 168) punchRect(p, QRectF(x, 248, 150, 54), 4);
    }
    // Flower garland (0,350,1024,120).
    {
        Rng rng(9);
        p.setBrush(Qt::NoBrush);
        p.setPen(roundPen(QColor(70, 140, 60), 6));
        QPainterPath vine;
        vine.moveTo(0, 420);
        for (int x = 0; x < 1024; x += 128) vine.cubicTo(x + 40, 380, x + 88, 460, x + 128, 420);
        p.drawPath(vine);
        for (int x = 20; x < 1024; x += 48) {
            const QPointF c(x, 420 + std::sin(x / 128.0 * 2 * kPi) * 14);
            p.setPen(roundPen(QColor(40, 110, 50), 1.5));
            p.setBrush(QColor(90, 170, 70));
            p.drawEllipse(c + QPointF(10, -18), 12, 6);
            if ((x / 48) % 2 == 0) {
                static const QColor flowers[] = {{250, 120, 160}, {250, 210, 80}, {180, 120, 240}, {250, 150, 90}};
                p.setBrush(flowers[rng.below(4)]);
                p.setPen(roundPen(QColor(200, 90, 110), 1.2));
                for (int k = 0; k < 5; ++k) {
                    const double a = k * 2 * kPi / 5;
                    p.drawEllipse(c + QPointF(std::cos(a) * 11, std::sin(a) * 11), 9, 9);
                }
                p.setBrush(QColor(250, 220, 90));
                p.drawEllipse(c, 6, 6);
            }
        }
    }
    // Hanging stars (0,480,1024,100).
    {
        p.setPen(roundPen(QColor(230, 220, 190), 2));
        QPainterPath line;
        line.moveTo(0, 486);
        line.quadTo(512, 530, 1024, 486);
        p.setBrush(Qt::NoBrush);
        p.drawPath(line);
        for (int i = 0; i < 11; ++i) {
            const double x = 46 + i * 93, y0 = 486 + 44 * (1 - std::pow((x - 512) / 512, 2)) * 0.5;
            const double len = 20 + (i % 3) * 14;
            p.setPen(roundPen(QColor(230, 220, 190), 1.5));
            p.drawLine(QPointF(x, y0), QPointF(x, y0 + len));
            p.setPen(roundPen(QColor(190, 140, 30), 1.5));
            p.setBrush(i % 2 ? QColor(250, 210, 60) : QColor(250, 240, 170));
            p.drawPath(starPath(QPointF(x, y0 + len + 14), 5, 15, 6.5, 0));
        }
    }
}

void goldBorder(QPainter& p) {
    // 800×600 at (0,0), window (50,50,700,500).
    QPainterPath frame;
    frame.addRect(QRectF(0, 0, 800, 600));
    QPainterPath window;
    window.addRect(QRectF(50, 50, 700, 500));
    QLinearGradient g(QPointF(0, 0), QPointF(800, 600));
    g.setColorAt(0, QColor(250, 220, 130));
    g.setColorAt(0.5, QColor(200, 150, 50));
    g.setColorAt(1, QColor(240, 200, 110));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(frame.subtracted(window));
    // Bevels and a bead moulding.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(150, 100, 30), 3));
    p.drawRect(QRectF(4, 4, 792, 592));
    p.drawRect(QRectF(46, 46, 708, 508));
    p.setPen(QPen(QColor(255, 240, 190), 2));
    p.drawRect(QRectF(24, 24, 752, 552));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 232, 160));
    for (int x = 40; x <= 760; x += 24) {
        p.drawEllipse(QPointF(x, 14), 4, 4);
        p.drawEllipse(QPointF(x, 586), 4, 4);
    }
    for (int y = 40; y <= 560; y += 24) {
        p.drawEllipse(QPointF(14, y), 4, 4);
        p.drawEllipse(QPointF(786, y), 4, 4);
    }
}

void polaroid(QPainter& p) {
    // 450×600 at (0,0), window (28,28,394,470).
    QPainterPath frame;
    frame.addRoundedRect(QRectF(0, 0, 450, 600), 8, 8);
    QPainterPath window;
    window.addRect(QRectF(28, 28, 394, 470));
    p.setPen(Qt::NoPen);
    QLinearGradient g(QPointF(0, 0), QPointF(0, 600));
    g.setColorAt(0, QColor(250, 248, 240));
    g.setColorAt(1, QColor(228, 222, 206));
    p.setBrush(g);
    p.drawPath(frame.subtracted(window));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(190, 180, 160), 2));
    p.drawRect(QRectF(27, 27, 396, 472));
    // A doodled heart and a small sun on the wide bottom edge.
    p.setPen(roundPen(QColor(220, 80, 110), 3));
    p.drawPath(heartPath(QRectF(200, 520, 50, 46)));
    p.setPen(roundPen(QColor(240, 170, 40), 3));
    p.drawEllipse(QPointF(120, 545), 14, 14);
    for (int k = 0; k < 8; ++k) {
        const double a = k * kPi / 4;
        p.drawLine(QPointF(120 + std::cos(a) * 20, 545 + std::sin(a) * 20), QPointF(120 + std::cos(a) * 28, 545 + std::sin(a) * 28));
    }
}

void filmPage(QPainter& p) {
    // Whole page; the photo window (212,159,600,450) is the only black.
    QLinearGradient g(QPointF(0, 0), QPointF(0, 800));
    g.setColorAt(0, QColor(60, 56, 70));
    g.setColorAt(1, QColor(36, 34, 44));
    p.fillRect(QRectF(0, 0, 1366, 800), g);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 86, 96));
    for (int x = 10; x < 1366; x += 40) {
        p.drawRoundedRect(QRectF(x, 20, 20, 14), 3, 3);
        p.drawRoundedRect(QRectF(x, 734, 20, 14), 3, 3);
    }
    p.setBrush(QColor(70, 66, 80));
    for (int x = 20; x < 1366; x += 250) {
        p.drawRoundedRect(QRectF(x, 50, 210, 80), 6, 6);
        p.drawRoundedRect(QRectF(x, 638, 210, 80), 6, 6);
    }
    p.setBrush(QColor(230, 220, 200));
    p.drawRect(QRectF(200, 147, 624, 474));
    punchRect(p, QRectF(212, 159, 600, 450));
}

void scrapbookPage(QPainter& p) {
    // Whole page; the photo window (337,140,350,466) is the only black.
    Rng rng(31);
    QRadialGradient g(QPointF(512, 384), 800);
    g.setColorAt(0, QColor(214, 180, 130));
    g.setColorAt(1, QColor(170, 130, 86));
    p.fillRect(QRectF(0, 0, 1366, 800), g);
    for (int i = 0; i < 2500; ++i) {
        const QPointF a(rng.range(0, 1366), rng.range(0, 800));
        const double ang = rng.range(0, 2 * kPi);
        p.setPen(QPen(QColor(140, 100, 60, 60), 1));
        p.drawLine(a, a + QPointF(std::cos(ang) * 8, std::sin(ang) * 8));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 246, 236));
    p.save();
    p.translate(512, 373);
    p.rotate(-2);
    p.drawRect(QRectF(-195, -253, 390, 540));
    p.restore();
    punchRect(p, QRectF(337, 140, 350, 466));
    p.setBrush(QColor(240, 200, 120));
    for (QPointF c : {QPointF(345, 140), QPointF(679, 140)}) {
        p.save();
        p.translate(c);
        p.rotate(c.x() < 500 ? -40 : 40);
        p.drawRect(QRectF(-45, -14, 90, 28));
        p.restore();
    }
    // Stickers in the margins.
    p.setBrush(QColor(230, 80, 110));
    p.drawPath(heartPath(QRectF(120, 120, 110, 100)));
    p.setBrush(QColor(250, 200, 60));
    p.drawPath(starPath(QPointF(860, 560), 5, 70, 30, 10));
    p.setBrush(QColor(100, 180, 220));
    p.drawEllipse(QPointF(170, 600), 60, 60);
    p.setBrush(QColor(250, 250, 240));
    p.drawEllipse(QPointF(150, 585), 14, 10);
}

QImage softPage(int kind) {
    // Full pages under a soft mask: the photo fades into them inside the window.
    QImage img(1366, 800, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    Rng rng(std::uint32_t(40 + kind));
    const bool oval = kind == 1;
    QRadialGradient g(QPointF(512, 384), 700);
    g.setColorAt(0, oval ? QColor(255, 244, 236) : QColor(236, 246, 255));
    g.setColorAt(1, oval ? QColor(246, 196, 206) : QColor(150, 196, 240));
    p.fillRect(QRectF(0, 0, 1366, 800), g);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 40; ++i) {
        const double r = rng.range(12, 40);
        const QPointF c(rng.range(0, 1366), rng.range(0, 800));
        if (QRectF(200, 100, 624, 560).contains(c)) continue;  // keep the window plain
        if (oval) {
            static const QColor petals[] = {{250, 150, 180}, {250, 200, 120}, {230, 160, 240}};
            p.setBrush(withAlpha(petals[i % 3], 200));
            for (int k = 0; k < 5; ++k) {
                const double a = k * 2 * kPi / 5;
                p.drawEllipse(c + QPointF(std::cos(a) * r * 0.6, std::sin(a) * r * 0.6), r * 0.5, r * 0.5);
            }
            p.setBrush(QColor(250, 230, 120));
            p.drawEllipse(c, r * 0.25, r * 0.25);
        } else {
            cloud(p, c, r * 4, r * 1.6, rng, 200);
        }
    }
    return img;
}

}  // namespace

QImage animationSheet(int n) {
    switch (n) {
    case 1: return sheet(480, 180, kWhite, [](QPainter& p) { cells(p, 120, 90, 4, 8, 0, bird); });
    case 2: return sheet(600, 90, kWhite, [](QPainter& p) { cells(p, 100, 90, 6, 6, 0, butterflyFrame); });
    case 3: return sheet(640, 80, kWhite, [](QPainter& p) { cells(p, 80, 80, 8, 8, 0, starFrame); });
    case 4: return sheet(480, 60, kWhite, [](QPainter& p) { cells(p, 60, 60, 8, 8, 0, petalFrame); });
    case 5: return sheet(1100, 400, kBlack, overlays);
    case 6: return sheet(600, 90, kWhite, [](QPainter& p) { cells(p, 100, 90, 6, 6, 0, heartFrame); });
    case 7:
        return sheet(480, 240, kWhite, [](QPainter& p) {
            cells(p, 120, 80, 4, 4, 0, [](QPainter& q, int i, double t) { fishFrame(q, i, t, 0); });
            cells(p, 120, 80, 4, 4, 1, [](QPainter& q, int i, double t) { fishFrame(q, i, t, 1); });
            cells(p, 120, 80, 4, 4, 2, bubblesFrame);
        });
    case 8: return sheet(140, 180, kWhite, hotAirBalloonSheet);
    default: return {};
    }
}

bool framePictureIsBitmap(int n) { return n >= 1 && n <= 5; }

QImage framePicture(int n) {
    switch (n) {
    case 1: return sheet(1366, 800, kBlack, decorations);
    case 2: return sheet(1366, 800, kBlack, goldBorder);
    case 3: return sheet(1366, 800, kBlack, polaroid);
    case 4: return sheet(1366, 800, kBlack, filmPage);
    case 5: return sheet(1366, 800, kBlack, scrapbookPage);
    case 6: return softPage(1);
    case 7: return softPage(2);
    default: return {};
    }
}

}  // namespace kalimo::demo
