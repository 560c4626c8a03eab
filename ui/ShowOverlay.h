#pragma once
// What the two full-screen show windows (album player, Flash screensaver) draw over the show: the
// clip countdown "剩余 N 秒" and small text labels that let clicks through.

#include "saver/FlashSaver.h"

#include <QColor>
#include <QFont>
#include <QRect>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QWidget;

namespace kalimo {

struct OverlayFont {
    int size = 14;
    bool pixels = false;  // size in pixels, else in points
    int weight = QFont::Medium;
};

// A hidden label that clicks pass through; `color` empty keeps the palette's text colour.
QLabel* makeLabel(QWidget* parent, const char* text, const OverlayFont& font, std::optional<QColor> color,
                  Qt::Alignment align);

// The three labels of the clip countdown.
class CountdownOverlay {
public:
    // `units` of the two texts and the red count; `textColor` of "剩余" and "秒" (empty: palette).
    CountdownOverlay(QWidget* parent, bool pixelSizes, std::optional<QColor> textColor);

    // Places the labels; `toWindow` maps the layout's rectangles into the parent.
    void place(const CountdownLayout& layout, const std::function<QRect(const PixelRect&)>& toWindow);
    void setVisible(bool visible);  // raised over the show when shown
    void setCount(const std::string& text);

private:
    QLabel* remain_;
    QLabel* count_;
    QLabel* seconds_;
};

}  // namespace kalimo
