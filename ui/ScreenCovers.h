#pragma once
// Black windows over every screen but the one the show plays on, for the length of a show. A key
// or a click on any of them ends the show; a monitor plugged in gets its cover, one pulled out
// takes its cover with it.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QScreen;

namespace kalimo {

class ScreenCover : public QWidget {
public:
    ScreenCover(QScreen* screen, std::function<void()> ended);
    QScreen* coveredScreen() const { return screen_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QScreen* screen_;
    std::function<void()> ended_;
};

class ScreenCovers : public QObject {
public:
    // `ended` is called on a key or click on a cover. `showScreen` is left uncovered (null: none).
    ScreenCovers(QScreen* showScreen, std::function<void()> ended);
    ~ScreenCovers() override;
    int count() const;
    std::vector<QWidget*> windows() const;
    // The show's own window has come over this screen: its cover goes.
    void uncover(QScreen* screen);
    // Off once the show itself follows monitors plugged in (it plays on every screen).
    void setCoverNewScreens(bool on) { coverNew_ = on; }

private:
    void cover(QScreen* screen);

    QScreen* showScreen_;
    bool coverNew_ = true;
    std::function<void()> ended_;
    std::vector<QPointer<ScreenCover>> covers_;
};

}  // namespace kalimo
