#include "ui/ShowOverlay.h"

#include <QLabel>
#include <QPalette>

namespace kalimo {

QLabel* makeLabel(QWidget* parent, const char* text, const OverlayFont& style, std::optional<QColor> color,
                  Qt::Alignment align) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    QFont font = label->font();
    if (style.pixels) font.setPixelSize(style.size);
    else font.setPointSize(style.size);
    font.setWeight(static_cast<QFont::Weight>(style.weight));
    label->setFont(font);
    if (color) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, *color);
        label->setPalette(palette);
    }
    label->setAlignment(align | Qt::AlignVCenter);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->hide();
    return label;
}

CountdownOverlay::CountdownOverlay(QWidget* parent, bool pixelSizes, std::optional<QColor> textColor) {
    const OverlayFont text{14, pixelSizes, QFont::Medium};
    remain_ = makeLabel(parent, "剩余", text, textColor, Qt::AlignRight);
    count_ = makeLabel(parent, "", OverlayFont{18, pixelSizes, QFont::DemiBold}, QColor(220, 0, 0), Qt::AlignLeft);
    seconds_ = makeLabel(parent, "秒", text, textColor, Qt::AlignLeft);
    remain_->setObjectName("countdownRemain");
    count_->setObjectName("countdownCount");
    seconds_->setObjectName("countdownSeconds");
}

void CountdownOverlay::place(const CountdownLayout& layout, const std::function<QRect(const PixelRect&)>& toWindow) {
    remain_->setGeometry(toWindow(layout.remain));
    count_->setGeometry(toWindow(layout.count));
    seconds_->setGeometry(toWindow(layout.seconds));
}

void CountdownOverlay::setVisible(bool visible) {
    for (QLabel* label : {remain_, count_, seconds_}) {
        label->setVisible(visible);
        if (visible) label->raise();
    }
}

void CountdownOverlay::setCount(const std::string& text) { count_->setText(QString::fromStdString(text)); }

}  // namespace kalimo
