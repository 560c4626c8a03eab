#include "ui/ScreenCovers.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace kalimo {

ScreenCover::ScreenCover(QScreen* screen, std::function<void()> ended)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      screen_(screen),
      ended_(std::move(ended)) {
    setObjectName("screenCover");
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    setCursor(Qt::BlankCursor);
    setScreen(screen);
    setGeometry(screen->geometry());
}

void ScreenCover::keyPressEvent(QKeyEvent*) {
    if (ended_) ended_();
}

void ScreenCover::mousePressEvent(QMouseEvent*) {
    if (ended_) ended_();
}

ScreenCovers::ScreenCovers(QScreen* showScreen, std::function<void()> ended)
    : showScreen_(showScreen), ended_(std::move(ended)) {
    for (QScreen* s : QGuiApplication::screens())
        if (s != showScreen_) cover(s);
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* s) {
        if (coverNew_) cover(s);
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, [this](QScreen* s) { uncover(s); });
}

ScreenCovers::~ScreenCovers() {
    for (auto& c : covers_) delete c.data();
}

void ScreenCovers::cover(QScreen* screen) {
    if (!screen || screen == showScreen_) return;
    auto* c = new ScreenCover(screen, ended_);
    c->show();
    c->setGeometry(screen->geometry());
    c->raise();
    covers_.emplace_back(c);
    // The screen's size may change during the show (a new mode, a rotation).
    connect(screen, &QScreen::geometryChanged, c, [c](const QRect& r) { c->setGeometry(r); });
}

void ScreenCovers::uncover(QScreen* screen) {
    if (screen == showScreen_) showScreen_ = nullptr;
    for (auto it = covers_.begin(); it != covers_.end();) {
        if (!*it || (*it)->coveredScreen() == screen) {
            delete it->data();
            it = covers_.erase(it);
        } else {
            ++it;
        }
    }
}

int ScreenCovers::count() const {
    int n = 0;
    for (const auto& c : covers_)
        if (c) ++n;
    return n;
}

std::vector<QWidget*> ScreenCovers::windows() const {
    std::vector<QWidget*> out;
    for (const auto& c : covers_)
        if (c) out.push_back(c.data());
    return out;
}

}  // namespace kalimo
