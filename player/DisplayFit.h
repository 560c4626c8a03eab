#pragma once
// Where a frame lands in a window: scaled to fit with its aspect kept, centred, bars around. The
// display paints there and the show windows place their labels by it.

#include <QRect>
#include <QSize>

namespace kalimo {

inline QRect fitRect(const QSize& frame, const QSize& area) {
    if (frame.isEmpty() || area.isEmpty()) return {};
    const QSize scaled = frame.scaled(area, Qt::KeepAspectRatio);
    return {QPoint((area.width() - scaled.width()) / 2, (area.height() - scaled.height()) / 2), scaled};
}

}  // namespace kalimo
