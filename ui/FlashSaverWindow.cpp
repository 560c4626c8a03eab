#include "ui/FlashSaverWindow.h"

#include "core/Startup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDesktopServices>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QUrl>

namespace kalimo {

namespace {

QRect toQRect(const PixelRect& r) { return QRect(r.x, r.y, r.w, r.h); }

}  // namespace

FlashSaverWindow::FlashSaverWindow(const FlashSaverOptions& options, std::unique_ptr<FlashControl> control)
    : QDialog(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      options_(options), control_(std::move(control)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                           : QRect(0, 0, 1024, 768);
    setGeometry(screen);
    if (QWidget* w = control_->widget()) w->setParent(this);

    countdownLabels_ = std::make_unique<CountdownOverlay>(this, true, QColor(250, 250, 250));

    FlashSaverSetup setup;
    setup.movieFile = options_.movieFile;
    setup.playScale = options_.playScale;
    setup.screenWidth = screen.width();
    setup.screenHeight = screen.height();
    // Beside the clips, so that it goes with them after the run (and at the next start).
    if (!options_.programDir.empty())
        setup.jumpMovieFile = options_.programDir / (std::string(kClipFilePrefix) + "movie.swf");
    ClipHistory* history = options_.clipHistory;
    const std::filesystem::path programDir = options_.programDir;
    setup.chooseClip = [history, programDir] {
        static ClipHistory fallback;
        ClipChoiceInput in;
        in.programDir = programDir;
        return chooseClip(in, history ? *history : fallback);
    };
    FlashSaverHost& host = *this;
    run_ = std::make_unique<FlashSaverRun>(host, *control_, std::move(setup));

    clipTimer_.callOnTimeout(this, [this] { run_->clipTick(nowMs()); });
    loopTimer_.callOnTimeout(this, [this] { run_->loopTick(); });
    foregroundTimer_.callOnTimeout(this, [this] { run_->foregroundTick(); });

    qApp->installEventFilter(this);
    clock_.start();
    run_->open();
    QTimer::singleShot(kFlashStartDelayMs, this, [this] { run_->start(nowMs()); });
}

FlashSaverWindow::~FlashSaverWindow() {
    qApp->removeEventFilter(this);
    run_->end();
    // The control goes before the run that points at it.
    control_.reset();
    if (!cleaned_) deleteClipFiles(options_.programDir);
}

void FlashSaverWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Out of sight, but not hidden: moving the mouse must not end the run.
    if (options_.moveCursorAway) {
        const QRect screen = geometry();
        QCursor::setPos(screen.width() + 1, screen.height() + 1);
    }
    raise();
    activateWindow();
}

void FlashSaverWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(250, 250, 250));
}

void FlashSaverWindow::closeEvent(QCloseEvent* event) {
    run_->end();
    QDialog::closeEvent(event);
}

bool FlashSaverWindow::ownsObject(QObject* object) const {
    auto* widget = qobject_cast<QWidget*>(object);
    return widget && (widget == this || widget->window() == this);
}

bool FlashSaverWindow::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::WindowActivate && watched == this) wasActive_ = true;
    if (!ownsObject(watched)) return QDialog::eventFilter(watched, event);
    switch (type) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool system = key->modifiers() & Qt::AltModifier;
        run_->input(system ? FlashInput::SystemKey : FlashInput::Key, nowMs());
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto button = static_cast<QMouseEvent*>(event)->button();
        if (button == Qt::LeftButton) run_->input(FlashInput::LeftButton, nowMs());
        else if (button == Qt::RightButton) run_->input(FlashInput::RightButton, nowMs());
        return button == Qt::LeftButton || button == Qt::RightButton;
    }
    case QEvent::WindowDeactivate:
        // Only a focus this window really had can be lost.
        if (watched == this && wasActive_) run_->input(FlashInput::FocusLost, nowMs());
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

QTimer& FlashSaverWindow::timerFor(FlashTimer timer) {
    switch (timer) {
    case FlashTimer::Clip: return clipTimer_;
    case FlashTimer::Loop: return loopTimer_;
    case FlashTimer::Foreground: return foregroundTimer_;
    }
    return clipTimer_;
}

void FlashSaverWindow::startWatch(FlashTimer timer, int periodMs) {
    if (timer == FlashTimer::Foreground && !options_.watchForeground) return;
    timerFor(timer).start(periodMs);
}

void FlashSaverWindow::stopWatch(FlashTimer timer) { timerFor(timer).stop(); }

void FlashSaverWindow::placeControl(const PixelRect& area) {
    QWidget* w = control_->widget();
    if (!w) return;
    w->setGeometry(toQRect(area));
    w->setVisible(area.w > 0 && area.h > 0);
}

void FlashSaverWindow::placeCountdown(const CountdownLayout& layout) { countdownLabels_->place(layout, toQRect); }

void FlashSaverWindow::showCountdown(bool visible) { countdownLabels_->setVisible(visible); }

void FlashSaverWindow::setCountText(const std::string& text) { countdownLabels_->setCount(text); }

void FlashSaverWindow::repaintControl() {
    if (QWidget* w = control_->widget()) w->update();
}

bool FlashSaverWindow::foregroundIsOurs() {
    QWidget* active = QApplication::activeWindow();
    return active == this || (active && active == parentWidget());
}

void FlashSaverWindow::takeForeground() {
    raise();
    activateWindow();
    setFocus();
    update();
    if (options_.syntheticClick) options_.syntheticClick();
}

void FlashSaverWindow::keepSystemSaverOff() {
    if (options_.keepSystemSaverOff) options_.keepSystemSaverOff();
}

void FlashSaverWindow::openLink(const std::string& link) {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(link), QUrl::StrictMode));
}

void FlashSaverWindow::closeWindow() {
    control_->stop();
    if (QWidget* w = control_->widget()) w->hide();
    deleteClipFiles(options_.programDir);
    cleaned_ = true;
    // Leave the event that ended the run before the window goes.
    QTimer::singleShot(0, this, [this] { done(QDialog::Accepted); });
}

bool runFlashSaver(const FlashSaverOptions& options) {
    if (!options.makeControl) return false;
    auto control = options.makeControl(nullptr);
    if (!control) return false;
    FlashSaverWindow window(options, std::move(control));
    window.exec();
    return true;
}

}  // namespace kalimo
