#include "demo/VectorArt.h"

#include <QPolygonF>

#include <cmath>

namespace kalimo::art {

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
    constexpr double kPi = 3.14159265358979323846;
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

}  // namespace kalimo::art
