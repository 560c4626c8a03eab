#pragma once
// The player's display in a Qt window: `present` takes what changed of the back buffer into a front
// picture and repaints that part of the window, which shows the frame scaled to fit with the
// aspect kept and black bars. Present
// may be called from the render thread; the painting happens on the window's thread. Until the
// first frame is presented the window paints itself (the loading text shows on its background).
// Windows that are children of the window and named "showMirror" (the show on other screens) get
// every frame too, scaled to their own size: one frame drawn, shown on each screen.

#include "player/Display.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace kalimo {

class QtDisplay final : public Display {
public:
    explicit QtDisplay(QWidget* window);
    ~QtDisplay() override;

    void updateBounds() override;
    int present() override;

    // Where a frame of the display's size lands in a widget of `area`: scaled to fit, centred.
    static QRect fitRect(const QSize& frame, const QSize& area);

    // Called on the window's thread each time a newly presented frame reached the screen (frames
    // presented faster than the window paints are skipped and not counted).
    void setFramePaintedListener(std::function<void()> listener);

    struct Front;  // shared with the window's painter

private:
    int openOutput(int width, int height) override;
    void closeOutput() override;

    QPointer<QWidget> window_;
    std::shared_ptr<Front> front_;
    QPointer<QObject> painter_;
};

// The display of a show window, for the show's window display factory.
std::unique_ptr<Display> makeWindowDisplay(QWidget* window, std::function<void()> framePainted);

}  // namespace kalimo
