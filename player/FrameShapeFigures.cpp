#include "player/FrameShapeFigures.h"

#include <QPolygonF>
#include <QRectF>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace kalimo {
namespace {

using Pt = std::pair<int, int>;

// Ellipse by its bounding box; an inverted box (a line width larger than the figure) is empty.
QPainterPath ellipse(int left, int top, int right, int bottom) {
    QPainterPath p;
    if (right > left && bottom > top) p.addEllipse(QRectF(left, top, right - left, bottom - top));
    return p;
}

QPainterPath polygon(std::initializer_list<Pt> points) {
    QPolygonF poly;
    for (const Pt& pt : points) poly << QPointF(pt.first, pt.second);
    QPainterPath p;
    p.setFillRule(Qt::OddEvenFill);
    p.addPolygon(poly);
    p.closeSubpath();
    return p;
}

QPainterPath square() { return polygon({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}); }

// A square with four tilted corners, outer points p and the inner ones moved in by k.
void tiltedSquare(FrameShapeFigures& f, int k, Pt a, Pt b, Pt c, Pt d) {
    f.outer.push_back(polygon({a, b, c, d}));
    f.inner.push_back(polygon({{k + a.first, k + a.second},
                               {b.first - k, k + b.second},
                               {c.first - k, c.second - k},
                               {k + d.first, d.second - k}}));
}

}  // namespace

FrameShapeFigures frameShapeFigures(int n, int w, int h, int k, int b2) {
    FrameShapeFigures f;
    f.known = true;
    switch (n) {
    case 1: {
        // A pen of width k lying inside the card's rounded rectangle; width 0 still draws one pixel.
        f.pixelSpace = true;
        const int pen = std::max(k, 1);
        const double radius = std::max(b2, 0) / 2.0;
        QPainterPath outer;
        outer.addRoundedRect(QRectF(0, 0, w, h), radius, radius);
        f.outer.push_back(outer);
        if (w - 2 * pen > 0 && h - 2 * pen > 0) {
            const double innerRadius = std::max(radius - pen, 0.0);
            QPainterPath inner;
            inner.addRoundedRect(QRectF(pen, pen, w - 2 * pen, h - 2 * pen), innerRadius, innerRadius);
            f.inner.push_back(inner);
        }
        break;
    }
    case 2:
        f.pixelSpace = true;
        f.outer.push_back(ellipse(0, 0, w, h));
        f.inner.push_back(ellipse(k, k, w - k, h - k));
        break;
    case 3:
        f.outer.push_back(square()
                              .subtracted(ellipse(-1000, -2900, 2000, 100))
                              .subtracted(ellipse(-2900, -1000, 100, 2000))
                              .subtracted(ellipse(-1000, 900, 2000, 3900))
                              .subtracted(ellipse(900, -1000, 3900, 2000)));
        f.inner.push_back(square()
                              .subtracted(ellipse(-1000, k - 2900, 2000, k + 100))
                              .subtracted(ellipse(k - 2900, -1000, k + 100, 2000))
                              .subtracted(ellipse(-1000, 900 - k, 2000, 3900 - k))
                              .subtracted(ellipse(900 - k, -1000, 3900 - k, 2000)));
        break;
    case 4:
        f.outer = {ellipse(20, 20, 650, 650), ellipse(350, 20, 980, 650), ellipse(480, 910, 520, 950),
                   polygon({{95, 540}, {481, 938}, {518, 938}, {904, 540}})};
        f.inner = {ellipse(k + 20, k + 20, 650 - k, 650 - k), ellipse(k + 350, k + 20, 980 - k, 650 - k),
                   ellipse(480, 910 - k, 520, 950 - k),
                   polygon({{k / 2 + 95, 540 - k}, {k / 3 + 481, 938 - k}, {518 - k / 3, 938 - k},
                            {904 - k / 2, 540 - k}})};
        break;
    case 5:
        f.outer.push_back(polygon({{500, 10}, {710, 260}, {990, 380}, {850, 660}, {800, 990}, {500, 900},
                                   {200, 990}, {150, 660}, {10, 380}, {290, 260}}));
        f.inner.push_back(polygon({{500, k + 10}, {710 - k, k / 2 + 260}, {990 - k, k / 2 + 380},
                                   {850 - k, 660 - k / 2}, {800 - k, 990 - k}, {500, 900 - k},
                                   {k + 200, 990 - k}, {k + 150, 660 - k / 2}, {k + 10, k / 2 + 380},
                                   {k + 290, k / 2 + 260}}));
        break;
    case 6:
        f.outer.push_back(
            polygon({{500, 10}, {980, 350}, {880, 350}, {880, 980}, {120, 980}, {120, 350}, {10, 350}}));
        f.inner.push_back(polygon({{500, k + 10}, {980 - 3 * k, 350 - k}, {880 - k, 350 - k}, {880 - k, 980 - k},
                                   {k + 120, 980 - k}, {k + 120, 350 - k}, {3 * k + 10, 350 - k}}));
        break;
    case 7: {
        static constexpr int kPetals[5][4] = {
            {200, 20, 800, 620}, {20, 150, 620, 750}, {380, 150, 980, 750}, {60, 360, 660, 960}, {340, 360, 940, 960}};
        for (const auto& e : kPetals) {
            f.outer.push_back(ellipse(e[0], e[1], e[2], e[3]));
            f.inner.push_back(ellipse(e[0] + k, e[1] + k, e[2] - k, e[3] - k));
        }
        break;
    }
    case 8:
        f.outer.push_back(polygon({{250, 70}, {740, 70}, {990, 500}, {740, 930}, {250, 930}, {10, 500}}));
        f.inner.push_back(polygon({{k + 250, k + 70}, {740 - k, k + 70}, {990 - k, 500}, {740 - k, 930 - k},
                                   {k + 250, 930 - k}, {k + 10, 500}}));
        break;
    case 9:
        f.outer.push_back(
            polygon({{290, 10}, {710, 10}, {990, 290}, {990, 710}, {710, 990}, {290, 990}, {10, 710}, {10, 290}}));
        f.inner.push_back(polygon({{k + 290, k + 10}, {710 - k, k + 10}, {990 - k, 290}, {990 - k, 710},
                                   {710 - k, 990 - k}, {k + 290, 990 - k}, {k + 10, 710}, {k + 10, 290}}));
        break;
    case 10:
        f.outer.push_back(polygon({{500, 10}, {790, 100}, {970, 350}, {970, 650}, {790, 900}, {500, 990},
                                   {210, 900}, {30, 650}, {30, 350}, {210, 100}}));
        f.inner.push_back(polygon({{500, k + 10}, {790 - k, k + 100}, {970 - k, 350}, {970 - k, 650},
                                   {790 - k, 900 - k}, {500, 990 - k}, {k + 210, 900 - k}, {k + 30, 650},
                                   {k + 30, 350}, {k + 210, k + 100}}));
        break;
    case 11: tiltedSquare(f, k, {53, 8}, {990, 50}, {947, 993}, {10, 950}); break;
    case 12: tiltedSquare(f, k, {89, 11}, {988, 87}, {912, 992}, {12, 915}); break;
    case 13: tiltedSquare(f, k, {144, 8}, {992, 138}, {860, 991}, {12, 860}); break;
    case 21: tiltedSquare(f, k, {11, 50}, {948, 8}, {990, 950}, {52, 993}); break;
    case 22: tiltedSquare(f, k, {12, 87}, {912, 12}, {989, 915}, {89, 992}); break;
    case 23: tiltedSquare(f, k, {12, 138}, {860, 6}, {991, 860}, {144, 991}); break;
    default: f.known = false; break;
    }
    return f;
}

}  // namespace kalimo
