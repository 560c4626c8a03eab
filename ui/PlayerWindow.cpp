#include "ui/PlayerWindow.h"

#include "core/Startup.h"
#include "player/DisplayFit.h"
#include "saver/ScreenPlan.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QUrl>

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace kalimo {

namespace {

constexpr char kMirrorName[] = "showMirror";

// The show again on another screen: black until the window's display paints frames into it.
class ShowMirror final : public QWidget {
public:
    ShowMirror(QWidget* show, QScreen* screen)
        : QWidget(show, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), screen_(screen) {
        setObjectName(kMirrorName);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setCursor(Qt::BlankCursor);
        setScreen(screen);
        setGeometry(screen->geometry());
        // The screen's size may change during the show (a new mode, a rotation).
        connect(screen, &QScreen::geometryChanged, this, [this](const QRect& r) { setGeometry(r); });
    }
    QScreen* mirroredScreen() const { return screen_; }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::black); }

private:
    QPointer<QScreen> screen_;
};

// The screens as the plan sees them: separate X screens are separate desktops (each starts at 0, 0).
std::vector<ScreenArea> screenAreas(const QList<QScreen*>& screens) {
    std::vector<ScreenArea> areas;
    QScreen* primary = QGuiApplication::primaryScreen();
    for (QScreen* s : screens) {
        const QList<QScreen*> siblings = s->virtualSiblings();
        const QRect g = s->geometry();
        ScreenArea a;
        a.desktop = siblings.isEmpty() ? int(screens.indexOf(s)) : int(screens.indexOf(siblings.front()));
        a.x = g.x();
        a.y = g.y();
        a.width = g.width();
        a.height = g.height();
        a.primary = s == primary;
        areas.push_back(a);
    }
    return areas;
}

QScreen* showScreenOf(const QList<QScreen*>& screens, const std::vector<ScreenRole>& roles) {
    for (std::size_t i = 0; i < roles.size(); ++i)
        if (roles[i] == ScreenRole::Show) return screens[qsizetype(i)];
    return QGuiApplication::primaryScreen();
}

}  // namespace

PlayerWindow::PlayerWindow(const PlayerWindowOptions& options)
    : QDialog(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), options_(options) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    showScreen_ = showScreenOf(screens, planScreens(screenAreas(screens), options_.allScreens));
    if (showScreen_) setScreen(showScreen_);
    const QRect screen = showScreenGeometry();
    mode_ = {screen.width(), screen.height(), 32, 60};
    setGeometry(screen);
    setAttribute(Qt::WA_OpaquePaintEvent);

    if (options_.makeControl) control_ = options_.makeControl(this);
    if (control_) {
        if (QWidget* w = control_->widget()) {
            // The clip plays in a small window of its own over this one: a web view inside the
            // player window would make every frame go through the view's compositing.
            clipWindow_ = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
            clipWindow_->setAttribute(Qt::WA_ShowWithoutActivating);
            w->setParent(clipWindow_);
            w->show();
        }
    } else {
        focusBox_ = new QLineEdit(this);
        focusBox_->setGeometry(0, 0, 0, 0);
        focusBox_->setReadOnly(true);
    }

    statusLabel_ = makeLabel(this, "", OverlayFont{14, false, QFont::Medium}, std::nullopt, Qt::AlignHCenter);
    statusLabel_->setObjectName("statusLabel");
    countdownLabels_ = std::make_unique<CountdownOverlay>(this, false, std::nullopt);

    PlayerWindowSetup setup;
    setup.context = options_.context;
    setup.show = options_.show;
    setup.settings = &options_.holder->settings;
    setup.outputWidth = options_.outputWidth;
    setup.outputHeight = options_.outputHeight;
    setup.control = control_.get();
    setup.testFunctions = options_.testFunctions;
    setup.chooseClip = [ctx = options_.context, show = options_.show] {
        ClipChoiceInput in;
        in.programDir = ctx->programDir;
        return chooseShowClip(*show, in);
    };
    PlayerWindowHost& host = *this;
    run_ = std::make_unique<PlayerWindowRun>(host, std::move(setup));

    startTimer_.setSingleShot(true);
    closeTimer_.setSingleShot(true);
    startTimer_.callOnTimeout(this, [this] { run_->start(nowMs()); });
    statusTimer_.callOnTimeout(this, [this] { run_->statusTick(nowMs()); });
    focusTimer_.callOnTimeout(this, [this] { run_->focusTick(nowMs()); });
    closeTimer_.callOnTimeout(this, [this] { closeWindow(); });

    if (options_.allScreens) {
        updateMirrors();
        // A monitor plugged in during the show gets the show too; one pulled out takes its mirror.
        auto later = [this] { QTimer::singleShot(0, this, [this] { updateMirrors(); }); };
        connect(qApp, &QGuiApplication::screenAdded, this, later);
        connect(qApp, &QGuiApplication::screenRemoved, this, later);
    }

    qApp->installEventFilter(this);
}

QRect PlayerWindow::showScreenGeometry() const {
    QScreen* screen = showScreen_ ? showScreen_.data() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

void PlayerWindow::updateMirrors() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    const std::vector<ScreenRole> roles = planScreens(screenAreas(screens), true);
    std::vector<QScreen*> wanted;
    for (std::size_t i = 0; i < roles.size(); ++i)
        if (roles[i] == ScreenRole::Mirror && screens[qsizetype(i)] != showScreen_) wanted.push_back(screens[qsizetype(i)]);
    for (auto it = mirrors_.begin(); it != mirrors_.end();) {
        auto* m = static_cast<ShowMirror*>(it->data());
        if (m && std::find(wanted.begin(), wanted.end(), m->mirroredScreen()) != wanted.end()) {
            wanted.erase(std::find(wanted.begin(), wanted.end(), m->mirroredScreen()));
            ++it;
            continue;
        }
        delete m;
        it = mirrors_.erase(it);
    }
    for (QScreen* s : wanted) {
        auto* m = new ShowMirror(this, s);
        mirrors_.emplace_back(m);
        if (isVisible()) {
            m->show();
            m->raise();
        }
    }
}

std::vector<QWidget*> PlayerWindow::mirrors() const {
    std::vector<QWidget*> out;
    for (const auto& m : mirrors_)
        if (m) out.push_back(m.data());
    return out;
}

std::vector<QScreen*> PlayerWindow::shownScreens() const {
    std::vector<QScreen*> out;
    if (QScreen* s = screen()) out.push_back(s);
    for (QWidget* m : mirrors())
        if (QScreen* s = static_cast<ShowMirror*>(m)->mirroredScreen()) out.push_back(s);
    return out;
}

PlayerWindow::~PlayerWindow() {
    qApp->removeEventFilter(this);
    run_->end();
    closeTimer_.stop();
    if (control_) control_->stop();
    control_.reset();
    delete clipWindow_;
    // The scene script, crop table, album song and check files of this show.
    deleteShowFiles(*options_.context);
}

std::int64_t PlayerWindow::nowMs() const { return options_.clock ? options_.clock() : playerClockMs(); }

QRect PlayerWindow::toWindow(const PixelRect& area) const {
    const QRect fit = fitRect(QSize(options_.outputWidth, options_.outputHeight), size());
    if (fit.isEmpty()) return QRect(area.x, area.y, area.w, area.h);
    const double scale = double(fit.width()) / options_.outputWidth;
    auto at = [scale](int v) { return int(std::lround(v * scale)); };
    return QRect(fit.x() + at(area.x), fit.y() + at(area.y), at(area.w), at(area.h));
}

void PlayerWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (opened_) return;
    opened_ = true;
    for (QWidget* m : mirrors()) {
        m->show();
        m->raise();
    }
    run_->open(nowMs());
}

void PlayerWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(250, 250, 250));
}

void PlayerWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    placeLabels();
}

void PlayerWindow::closeEvent(QCloseEvent* event) {
    run_->end();
    QDialog::closeEvent(event);
}

bool PlayerWindow::ownsObject(QObject* object) const {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return false;
    QWidget* window = widget->window();
    return window == this || (clipWindow_ && window == clipWindow_) ||
           (window->objectName() == kMirrorName && window->parentWidget() == this);
}

bool PlayerWindow::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::WindowActivate && watched == this) wasActive_ = true;
    if (!ownsObject(watched)) return QDialog::eventFilter(watched, event);
    switch (type) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const PlayerKey k = key == Qt::Key_Space ? PlayerKey::Space : key == Qt::Key_F5 ? PlayerKey::F5 : PlayerKey::Other;
        // Space toggles the pause and is otherwise of no use to the window: taken either way.
        run_->input(PlayerInput::Key, k, nowMs());
        return true;
    }
    case QEvent::ShortcutOverride:
        // Every key belongs to the show: no shortcut of a child (the web view's) may take one.
        event->accept();
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto button = static_cast<QMouseEvent*>(event)->button();
        if (button == Qt::LeftButton) return run_->input(PlayerInput::LeftButton, PlayerKey::Other, nowMs());
        if (button == Qt::RightButton) return run_->input(PlayerInput::RightButton, PlayerKey::Other, nowMs());
        return false;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

QTimer& PlayerWindow::timerFor(PlayerTimer timer) {
    switch (timer) {
    case PlayerTimer::Start: return startTimer_;
    case PlayerTimer::Status: return statusTimer_;
    case PlayerTimer::Focus: return focusTimer_;
    case PlayerTimer::Close: return closeTimer_;
    }
    return statusTimer_;
}

void PlayerWindow::armTimer(PlayerTimer timer, int ms) { timerFor(timer).start(ms); }

void PlayerWindow::disarmTimer(PlayerTimer timer) { timerFor(timer).stop(); }

void PlayerWindow::setDisplayMode(const DisplayMode& mode) { mode_ = mode; }

void PlayerWindow::coverScreen() {
    setGeometry(showScreenGeometry());
    for (QWidget* m : mirrors()) m->raise();
    raise();
    activateWindow();
    if (focusBox_) focusBox_->setFocus();
}

void PlayerWindow::placeWindow(int width, int height) {
    const QRect screen = showScreenGeometry();
    if (width > 0 && height > 0) setGeometry(screen.x(), screen.y(), width, height);
}

void PlayerWindow::placeControl(const PixelRect& area) {
    controlArea_ = area;
    if (!clipWindow_) return;
    const bool visible = area.w > 0 && area.h > 0;
    if (visible) {
        const QRect r = toWindow(area);
        clipWindow_->setGeometry(QRect(mapToGlobal(r.topLeft()), r.size()));
        control_->widget()->setGeometry(0, 0, r.width(), r.height());
    }
    clipWindow_->setVisible(visible);
    if (visible) clipWindow_->raise();
}

void PlayerWindow::releaseControl() {
    // Deleted once the event that let it go is over: the view may be busy in it still.
    QTimer::singleShot(0, this, [this] {
        control_.reset();
        delete clipWindow_;
        clipWindow_ = nullptr;
    });
}

void PlayerWindow::placeLabels() {
    statusLabel_->setGeometry(toWindow(statusArea_));
    countdownLabels_->place(countdown_, [this](const PixelRect& r) { return toWindow(r); });
    if (clipWindow_ && clipWindow_->isVisible()) placeControl(controlArea_);
}

void PlayerWindow::placeStatus(const PixelRect& area) {
    statusArea_ = area;
    statusLabel_->setGeometry(toWindow(area));
}

void PlayerWindow::setStatusText(const std::string& text) { statusLabel_->setText(QString::fromStdString(text)); }

void PlayerWindow::showStatus(bool visible) {
    statusLabel_->setVisible(visible);
    if (visible) statusLabel_->raise();
}

void PlayerWindow::placeCountdown(const CountdownLayout& layout) {
    countdown_ = layout;
    placeLabels();
}

void PlayerWindow::showCountdown(bool visible) { countdownLabels_->setVisible(visible); }

void PlayerWindow::setCountText(const std::string& text) { countdownLabels_->setCount(text); }

int PlayerWindow::initDisplay() { return options_.initDisplay ? options_.initDisplay(this) : -1; }

void PlayerWindow::releaseSurfaces() {
    if (options_.releaseSurfaces) options_.releaseSurfaces();
}

Foreground PlayerWindow::foreground() {
    QWidget* active = QApplication::activeWindow();
    if (active == this || (active && (active == parentWidget() || active == clipWindow_ || ownsObject(active))))
        return Foreground::Ours;
    // A session that never made the window active tells nothing about the foreground.
    if (!active && !wasActive_) return Foreground::Ours;
    return Foreground::Other;
}

void PlayerWindow::takeForeground() {
    for (QWidget* m : mirrors()) m->raise();
    raise();
    if (clipWindow_ && clipWindow_->isVisible()) clipWindow_->raise();
    activateWindow();
    if (focusBox_) focusBox_->setFocus();
    else setFocus();
    // The click lands where the cursor is, on this window that covers the screen; without a service
    // to send one it is handed to the window directly.
    if (options_.syntheticClick) options_.syntheticClick();
    else run_->input(PlayerInput::LeftButton, PlayerKey::Other, nowMs());
}

void PlayerWindow::openLink(const std::string& link) {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(link), QUrl::StrictMode));
}

void PlayerWindow::closeWindow() {
    if (control_) control_->stop();
    done(QDialog::Accepted);
}

}  // namespace kalimo
