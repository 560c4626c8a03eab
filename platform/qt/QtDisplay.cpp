#include "platform/qt/QtDisplay.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QThread>

#include <atomic>
#include <cstring>
#include <mutex>

namespace kalimo {

struct QtDisplay::Front {
    std::mutex mutex;
    QImage image;                    // Format_RGB16, the last presented frame
    std::atomic<bool> repaintQueued{false};
};

namespace {

// Paints the front picture in place of the window's own painting. Lives in the window's thread
// as its child, so a queued repaint after the display is gone is simply dropped.
class FramePainter final : public QObject {
public:
    FramePainter(QWidget* window, std::shared_ptr<QtDisplay::Front> front)
        : QObject(window), front_(std::move(front)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        auto* w = static_cast<QWidget*>(watched);
        QPainter p(w);
        std::lock_guard lock(front_->mutex);
        const QRect target = QtDisplay::fitRect(front_->image.size(), w->size());
        const QRegion bars = QRegion(w->rect()).subtracted(QRegion(target));
        for (const QRect& r : bars) p.fillRect(r, Qt::black);
        if (!front_->image.isNull()) {
            // Nearest-neighbour scaling: the frame is already the show's final picture.
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            p.drawImage(target, front_->image);
        }
        return true;
    }

private:
    std::shared_ptr<QtDisplay::Front> front_;
};

}  // namespace

QtDisplay::QtDisplay(QWidget* window) : window_(window), front_(std::make_shared<Front>()) {}

QtDisplay::~QtDisplay() { release(); }

QRect QtDisplay::fitRect(const QSize& frame, const QSize& area) {
    if (frame.isEmpty() || area.isEmpty()) return {};
    const QSize scaled = frame.scaled(area, Qt::KeepAspectRatio);
    return {QPoint((area.width() - scaled.width()) / 2, (area.height() - scaled.height()) / 2), scaled};
}

int QtDisplay::openOutput(int width, int height) {
    if (!window_) return kInvalidArgument;
    {
        std::lock_guard lock(front_->mutex);
        front_->image = QImage(width, height, QImage::Format_RGB16);
        if (front_->image.isNull()) return kOutOfMemory;
        front_->image.fill(Qt::black);
    }
    // The window covers the screen; the frame is scaled into it, so nothing else paints there.
    window_->setAttribute(Qt::WA_OpaquePaintEvent);
    window_->setAttribute(Qt::WA_NoSystemBackground);
    auto* painter = new FramePainter(window_, front_);
    window_->installEventFilter(painter);
    painter_ = painter;
    return kSurfaceOk;
}

void QtDisplay::closeOutput() {
    if (painter_) {
        // The painter belongs to the window's thread; it is deleted there (which also removes the
        // filter), and a repaint still queued to it is dropped.
        if (QThread::currentThread() == painter_->thread()) delete painter_.data();
        else painter_->deleteLater();
    }
    painter_.clear();
    std::lock_guard lock(front_->mutex);
    front_->image = QImage();
}

void QtDisplay::updateBounds() {
    if (!window_) return;
    const QPoint origin = window_->mapToGlobal(QPoint(0, 0));
    setWindowRect({origin.x(), origin.y(), origin.x() + window_->width(), origin.y() + window_->height()});
}

int QtDisplay::present() {
    Surface* back = backBuffer();
    if (!back || !painter_) return kNullPointer;
    if (back->busy()) return kSurfaceBusy;
    {
        std::lock_guard lock(front_->mutex);
        QImage& img = front_->image;
        if (img.width() != back->width() || img.height() != back->height()) return kSurfaceLost;
        const std::size_t rowBytes = std::size_t(back->width()) * 2;
        for (int y = 0; y < back->height(); ++y) std::memcpy(img.scanLine(y), back->row(y), rowBytes);
    }
    if (!window_) return kSurfaceLost;
    if (QThread::currentThread() == window_->thread()) {
        window_->repaint();
    } else if (!front_->repaintQueued.exchange(true)) {
        // One repaint waiting at a time: a slow window skips frames rather than queueing them.
        auto front = front_;
        QPointer<QWidget> window = window_;
        QMetaObject::invokeMethod(
            painter_.data(),
            [front, window] {
                front->repaintQueued = false;
                if (window) window->repaint();
            },
            Qt::QueuedConnection);
    }
    return kSurfaceOk;
}

}  // namespace kalimo
