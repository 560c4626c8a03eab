#include "ui/ProgramIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kalimo {

QIcon programIcon() {
    static const QIcon icon = [] {
        QIcon out;
        for (int size : {16, 22, 24, 32, 48, 64, 128}) {
            QPixmap pixmap(size, size);
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            QLinearGradient band(0, 0, 0, size);
            band.setColorAt(0, QColor(120, 170, 255));
            band.setColorAt(1, QColor(50, 90, 220));
            QPainterPath frame;
            frame.addRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 6.0, size / 6.0);
            p.fillPath(frame, band);
            // A photo card with a sun and a hill: the photo album.
            const QRectF card(size * 0.18, size * 0.22, size * 0.64, size * 0.56);
            p.fillRect(card, QColor(250, 250, 250));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 190, 60));
            p.drawEllipse(QPointF(card.left() + card.width() * 0.72, card.top() + card.height() * 0.3), size * 0.07,
                          size * 0.07);
            QPainterPath hill;
            hill.moveTo(card.bottomLeft());
            hill.lineTo(card.left() + card.width() * 0.4, card.top() + card.height() * 0.45);
            hill.lineTo(card.left() + card.width() * 0.65, card.top() + card.height() * 0.75);
            hill.lineTo(card.left() + card.width() * 0.8, card.top() + card.height() * 0.6);
            hill.lineTo(card.bottomRight());
            hill.closeSubpath();
            p.fillPath(hill, QColor(70, 170, 90));
            out.addPixmap(pixmap);
        }
        // The installed theme icon wins; the drawn one serves a copy run from its build folder.
        return QIcon::fromTheme("kalimo", out);
    }();
    return icon;
}

}  // namespace kalimo
