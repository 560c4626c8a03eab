#include "platform/qt/QtDisplay.h"

#include "player/DisplayFit.h"
#include "player/PixelOps.h"
#include "player/Surface.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QThread>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace kalimo {

struct QtDisplay::Front {
    std::mutex mutex;
    QImage image;                    // Format_RGB16, the last presented frame as the engine drew it
    bool presented = false;          // until the first frame the window paints its own background
    bool wholeDue = true;            // the next repaint covers the whole window (the first frame's)
    QRegion changed;                 // frame pixels changed since the window last took them
    std::vector<pixelops::RowSpan> spans;  // present's per-row changes, kept to allocate nothing
    std::uint64_t generation = 0;    // frames presented
    std::uint64_t paintedGeneration = 0;
    std::function<void()> framePainted;
    std::atomic<bool> repaintQueued{false};
};

namespace {

// Rows of a frame summed up into one rectangle of its changes: fewer, larger rectangles for the
// window to repaint and the display server to take, at the price of a few unchanged pixels.
constexpr int kBandRows = 16;
// More rectangles than this waiting for the window are taken as their bounding box.
constexpr int kMostRects = 64;

// The part of a window of `area` that shows `frame` pixels of `changed` (frame coordinates), with a
// pixel more on every side where the frame is scaled, so that no window pixel that samples a
// changed frame pixel is left out.
QRegion windowRegion(const QRegion& changed, const QSize& frame, const QRect& target) {
    if (target.isEmpty() || frame.isEmpty()) return {};
    if (target.size() == frame) return changed.translated(target.topLeft());
    const std::int64_t fw = frame.width(), fh = frame.height(), tw = target.width(), th = target.height();
    QList<QRect> rects;
    for (const QRect& r : changed) {
        const int x0 = int(r.left() * tw / fw) - 1, x1 = int(((r.right() + 1) * tw + fw - 1) / fw) + 1;
        const int y0 = int(r.top() * th / fh) - 1, y1 = int(((r.bottom() + 1) * th + fh - 1) / fh) + 1;
        rects.append(QRect(QPoint(target.left() + x0, target.top() + y0), QPoint(target.left() + x1 - 1,
                                                                                    target.top() + y1 - 1)) &
                     target);
    }
    QRegion out;
    out.setRects(rects.constData(), int(rects.size()));
    return out;
}

// Paints the front picture in place of the window's own painting (and its mirrors'). Lives in
// the window's thread as its child, so a queued repaint after the display is gone is simply dropped.
QEvent::Type repaintEventType() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

class FramePainter final : public QObject {
public:
    FramePainter(QWidget* window, std::shared_ptr<QtDisplay::Front> front)
        : QObject(window), window_(window), front_(std::move(front)) {
        attachMirrors();
    }

    // The show window's children named "showMirror" are windows on other screens that show the
    // same frames: one frame drawn, painted into each at its own size.
    void attachMirrors() {
        for (QWidget* m : window_->findChildren<QWidget*>(kMirrorName, Qt::FindDirectChildrenOnly)) {
            if (!m->isWindow() || std::find(mirrors_.begin(), mirrors_.end(), m) != mirrors_.end()) continue;
            std::erase_if(mirrors_, [](const QPointer<QWidget>& p) { return p.isNull(); });
            m->setAttribute(Qt::WA_OpaquePaintEvent);
            m->setAttribute(Qt::WA_NoSystemBackground);
            m->installEventFilter(this);
            mirrors_.emplace_back(m);
            m->update();
        }
    }

    // A frame presented from the render thread: repaint now, on the window's thread.
    bool event(QEvent* event) override {
        if (event->type() != repaintEventType()) return QObject::event(event);
        front_->repaintQueued = false;
        showPresented();
        return true;
    }

    // Repaints the part of the window that the frames presented since the last call changed. A
    // frame equal to the one on screen is shown already: it counts as painted without a repaint.
    void showPresented() {
        QRegion changed;
        QSize frame;
        bool whole = false;
        std::function<void()> painted;
        {
            std::lock_guard lock(front_->mutex);
            if (!front_->presented) return;
            whole = std::exchange(front_->wholeDue, false);
            changed = std::exchange(front_->changed, QRegion());
            frame = front_->image.size();
            if (!whole && changed.isEmpty() && front_->paintedGeneration != front_->generation) {
                front_->paintedGeneration = front_->generation;
                painted = front_->framePainted;
            }
        }
        auto show = [&](QWidget* w) {
            if (whole) w->repaint();
            else if (!changed.isEmpty()) w->repaint(windowRegion(changed, frame, QtDisplay::fitRect(frame, w->size())));
        };
        show(window_);
        for (const QPointer<QWidget>& m : mirrors_)
            if (m && m->isVisible()) show(m.data());
        if (painted) painted();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // A mirror made during the show (a screen plugged in) is named by the time it is polished.
        if (watched == window_ && event->type() == QEvent::ChildPolished) attachMirrors();
        if (event->type() != QEvent::Paint) return false;
        auto* w = static_cast<QWidget*>(watched);
        std::function<void()> painted;
        {
            std::lock_guard lock(front_->mutex);
            if (!front_->presented) return false;
            paint(w, static_cast<QPaintEvent*>(event)->region());
            if (front_->paintedGeneration != front_->generation) {
                front_->paintedGeneration = front_->generation;
                painted = front_->framePainted;
            }
        }
        if (painted) painted();
        return true;
    }

private:
    static constexpr char kMirrorName[] = "showMirror";
    QWidget* window_;  // the parent: lives as long as this painter
    std::vector<QPointer<QWidget>> mirrors_;
    QImage converted_;  // the frame in Format_RGB32 when it has to be scaled; the window's thread only

    // With the front picture's mutex held. Paints `region` of the window (the paint event's).
    void paint(QWidget* w, const QRegion& region) {
        QPainter p(w);
        const QImage& frame = front_->image;
        const QRect target = QtDisplay::fitRect(frame.size(), w->size());
        const QRegion bars = QRegion(w->rect()).subtracted(QRegion(target)).intersected(region);
        for (const QRect& r : bars) p.fillRect(r, Qt::black);
        if (frame.isNull()) return;
        QRect placed;
        if (QImage* out = plainTarget(p, target, placed)) {
            // Written straight into the backing store, only where the window repaints: at the
            // frame's own size one converting pass, otherwise scaled with each frame row widened
            // once on the way. The painter's clip does not hold for these writes, so the parts
            // are cut to the region here.
            pixelops::BlitInfo b;
            b.src = frame.constBits();
            b.srcPitch = frame.bytesPerLine();
            b.srcWidth = frame.width();
            b.srcHeight = frame.height();
            b.dstPitch = out->bytesPerLine();
            for (const QRect& r : region.intersected(target)) {
                const QRect part = r.translated(-target.topLeft());
                b.dst = out->bits() + std::ptrdiff_t(placed.top() + part.top()) * out->bytesPerLine() +
                        std::ptrdiff_t(placed.left() + part.left()) * 4;
                b.dstWidth = part.width();
                b.dstHeight = part.height();
                pixelops::stretchToXrgb32Part(b, part.left(), part.top(), target.width(), target.height());
            }
            return;
        }
        if (converted_.size() != frame.size()) converted_ = QImage(frame.size(), QImage::Format_RGB32);
        if (converted_.isNull()) return;
        pixelops::BlitInfo c;
        c.src = frame.constBits();
        c.srcPitch = frame.bytesPerLine();
        c.dst = converted_.bits();
        c.dstPitch = converted_.bytesPerLine();
        c.dstWidth = frame.width();
        c.dstHeight = frame.height();
        pixelops::toXrgb32(c);
        // Nearest-neighbour scaling: the frame is already the show's final picture. The painter
        // keeps to the region.
        p.setRenderHint(QPainter::SmoothPixmapTransform, false);
        p.drawImage(target, converted_);
    }

    // The picture the painter draws on (the window's backing store, or the pixmap of a grab) when
    // that is a plain 32-bit image reached by a translation, with `target` placed in it: the frame
    // is then written there by our own row kernels in place of the painter's per-pixel transform,
    // which on a 4K screen costs more than drawing the frame. Null for any other target.
    static QImage* plainTarget(QPainter& p, const QRect& target, QRect& placed) {
        QPaintEngine* engine = p.paintEngine();
        QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
        if (!device || device->devType() != QInternal::Image) return nullptr;
        auto* out = static_cast<QImage*>(device);
        const QImage::Format f = out->format();
        if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32 && f != QImage::Format_ARGB32_Premultiplied)
            return nullptr;
        // A shared picture would be copied on the first write, away from the engine's buffer.
        if (!out->isDetached()) return nullptr;
        const QTransform t = p.deviceTransform();
        if (t.type() > QTransform::TxTranslate || out->devicePixelRatio() != 1.0) return nullptr;
        placed = target.translated(int(t.dx()), int(t.dy()));
        if (!out->rect().contains(placed) || placed.isEmpty()) return nullptr;
        return out;
    }

    std::shared_ptr<QtDisplay::Front> front_;
};

}  // namespace

QtDisplay::QtDisplay(QWidget* window) : window_(window), front_(std::make_shared<Front>()) {}

QtDisplay::~QtDisplay() { release(); }

QRect QtDisplay::fitRect(const QSize& frame, const QSize& area) { return kalimo::fitRect(frame, area); }

std::unique_ptr<Display> makeWindowDisplay(QWidget* window, std::function<void()> framePainted) {
    auto display = std::make_unique<QtDisplay>(window);
    if (framePainted) display->setFramePaintedListener(std::move(framePainted));
    return display;
}

int QtDisplay::openOutput(int width, int height) {
    if (!window_) return kInvalidArgument;
    {
        std::lock_guard lock(front_->mutex);
        // Kept as the engine draws it: present is one copy, and the window's paint converts it
        // while writing it into the backing store.
        front_->image = QImage(width, height, QImage::Format_RGB16);
        if (front_->image.isNull()) return kOutOfMemory;
        front_->image.fill(Qt::black);
        front_->wholeDue = true;
        front_->changed = QRegion();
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
    front_->presented = false;
    front_->changed = QRegion();
    front_->spans.clear();
}

void QtDisplay::setFramePaintedListener(std::function<void()> listener) {
    std::lock_guard lock(front_->mutex);
    front_->framePainted = std::move(listener);
}

void QtDisplay::updateBounds() {
    if (!window_) return;
    const QPoint origin = window_->mapToGlobal(QPoint(0, 0));
    setWindowRect({origin.x(), origin.y(), origin.x() + window_->width(), origin.y() + window_->height()});
}

int QtDisplay::present() {
    if (!created() || !painter_) return kNullPointer;
    Surface* back = takeFrame();
    if (back->busy()) return kSurfaceBusy;
    {
        std::lock_guard lock(front_->mutex);
        QImage& img = front_->image;
        if (img.width() != back->width() || img.height() != back->height()) return kSurfaceLost;
        // Taken over on the render thread: it draws the next frame while the window may still be
        // painting this one, and the mutex keeps either side from seeing half a frame. Only what
        // differs from the frame before is written, and that is all the window repaints and puts
        // to the display server: from one frame to the next a show changes a few parts of the
        // screen (sprites, particles, a moving card), not all of it. The one conversion a pixel
        // needs happens as the window writes it into its backing store.
        pixelops::BlitInfo b;
        b.src = back->bytes();
        b.srcPitch = back->pitch();
        b.dst = img.bits();
        b.dstPitch = img.bytesPerLine();
        b.srcWidth = b.dstWidth = back->width();
        b.srcHeight = b.dstHeight = back->height();
        std::vector<pixelops::RowSpan>& spans = front_->spans;
        spans.resize(std::size_t(b.dstHeight));
        pixelops::copyChanged(b, spans.data());
        QList<QRect> bands;
        for (int top = 0; top < b.dstHeight; top += kBandRows) {
            const int end = std::min(top + kBandRows, b.dstHeight);
            int left = b.dstWidth, right = 0, first = -1, last = -1;
            for (int y = top; y < end; ++y) {
                const pixelops::RowSpan& r = spans[std::size_t(y)];
                if (r.empty()) continue;
                left = std::min(left, r.first);
                right = std::max(right, r.end);
                if (first < 0) first = y;
                last = y;
            }
            if (first >= 0) bands.append(QRect(left, first, right - left, last - first + 1));
        }
        if (!bands.isEmpty()) {
            QRegion frameChanged;
            frameChanged.setRects(bands.constData(), int(bands.size()));
            front_->changed += frameChanged;
            if (front_->changed.rectCount() > kMostRects) front_->changed = front_->changed.boundingRect();
        }
        front_->presented = true;
        ++front_->generation;
    }
    if (!window_) return kSurfaceLost;
    if (QThread::currentThread() == window_->thread()) {
        static_cast<FramePainter*>(painter_.data())->showPresented();
    } else if (!front_->repaintQueued.exchange(true)) {
        // One repaint waiting at a time: a slow window skips frames rather than queueing them.
        QCoreApplication::postEvent(painter_.data(), new QEvent(repaintEventType()));
    }
    return kSurfaceOk;
}

}  // namespace kalimo
