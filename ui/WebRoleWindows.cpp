#include "ui/WebRoleWindows.h"

#include "core/Clock.h"
#include "launcher/ContentSite.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>


namespace kalimo::ui {

namespace {

const QString kClickPrefix = QStringLiteral("kalimo-channel:");

// Reports a left click on an element that carries an address; the menu page itself never
// navigates on such a click.
const char* kClickScript = R"JS(
(function () {
  if (window.__kalimoClicks) return;
  window.__kalimoClicks = true;
  document.addEventListener('click', function (e) {
    if (e.button !== 0) return;
    var address = null, rect = '';
    for (var n = e.target; n && n.nodeType === 1; n = n.parentElement) {
      if (!rect && n.getAttribute('RectParam')) rect = n.getAttribute('RectParam');
      if (n.tagName === 'A' && n.href && n.href.indexOf('://') >= 0) address = n.href;
      for (var i = 0; !address && i < n.attributes.length; i++) {
        var v = n.attributes[i].value;
        if (v.indexOf('://') >= 0) address = v;
      }
      if (address) break;
    }
    if (!address) return;
    e.preventDefault();
    e.stopPropagation();
    console.log('kalimo-channel:' + JSON.stringify({ address: address, rect: rect }));
  }, true);
})();
)JS";

QScreen* screenOf(QWidget* w) {
    QScreen* s = w ? w->screen() : nullptr;
    return s ? s : QGuiApplication::primaryScreen();
}

WebRect toRect(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

QFont titleFont() {
    QFont f;
    f.setPointSize(13);
    f.setWeight(QFont::DemiBold);
    return f;
}

QWebEngineView* makeView(QWidget* parent, const char* name) {
    auto* view = new QWebEngineView(parent);
    view->setObjectName(name);
    view->setPage(new WebRolePage(view));
    view->setContextMenuPolicy(Qt::NoContextMenu);
    return view;
}

// A popup window opened by a page: its first navigation is handed to the opener.
class HandOffPage : public QWebEnginePage {
public:
    HandOffPage(WebRolePage* opener) : QWebEnginePage(opener), opener_(opener) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        QMetaObject::invokeMethod(opener_, "newWindowRequested", Qt::QueuedConnection, Q_ARG(QUrl, url));
        deleteLater();
        return false;
    }

private:
    WebRolePage* opener_;
};

}  // namespace

// ------------------------------------------------------------------ WebRolePage

WebRolePage::WebRolePage(QObject* parent) : QWebEnginePage(parent) {}

void WebRolePage::reportClicks() {
    QWebEngineScript script;
    script.setName("kalimo-clicks");
    script.setSourceCode(QString::fromUtf8(kClickScript));
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    scripts().insert(script);
}

bool WebRolePage::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
    const QString scheme = url.scheme().toLower();
    if (scheme == "file" && !localFolder_.empty()) {
        std::error_code ec;
        const auto folder = std::filesystem::weakly_canonical(localFolder_, ec);
        const auto file = std::filesystem::weakly_canonical(url.toLocalFile().toStdString(), ec);
        return !ec && file.parent_path() == folder;
    }
    // file: for the offline pages only ever loaded by the program (a web page cannot go there).
    return scheme == "http" || scheme == "https" || scheme == "file" || url.toString() == "about:blank";
}

void WebRolePage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&) {
    if (!message.startsWith(kClickPrefix)) return;
    QJsonObject o = QJsonDocument::fromJson(message.mid(kClickPrefix.size()).toUtf8()).object();
    emit linkClicked(o.value("address").toString(), o.value("rect").toString());
}

QWebEnginePage* WebRolePage::createWindow(WebWindowType) { return new HandOffPage(this); }

// ------------------------------------------------------------------ channel

ChannelWindow::ChannelWindow(const AppContext& ctx, ConfigStore& config, ChannelHooks hooks, bool testMode,
                             QWidget* parent)
    : QWidget(parent), ctx_(ctx), config_(config), hooks_(std::move(hooks)), guard_(testMode) {
    setObjectName("channelWindow");
    setWindowTitle(QString::fromStdString(ctx.applicationName) + QString::fromUtf8(channel::kTitleSuffix));
    setStyleSheet("#channelWindow, #channelTitleBar { background: rgb(250, 250, 250); }");

    titleBar_ = new QWidget(this);
    titleBar_->setObjectName("channelTitleBar");
    auto* title = new QLabel(windowTitle(), titleBar_);
    title->setObjectName("channelTitle");
    title->setFont(titleFont());
    auto button = [&](QStyle::StandardPixmap icon, const char* name, const QString& tip) {
        auto* b = new QToolButton(titleBar_);
        b->setObjectName(name);
        b->setIcon(style()->standardIcon(icon));
        b->setIconSize(QSize(28, 28));
        b->setToolTip(tip);
        b->setAutoRaise(true);
        return b;
    };
    QToolButton* back = button(QStyle::SP_ArrowBack, "backButton", QStringLiteral("后退"));
    QToolButton* forward = button(QStyle::SP_ArrowForward, "forwardButton", QStringLiteral("前进"));
    QToolButton* refresh = button(QStyle::SP_BrowserReload, "refreshButton", QStringLiteral("刷新"));
    QToolButton* stop = button(QStyle::SP_BrowserStop, "stopButton", QStringLiteral("停止"));
    auto* close = new QPushButton(QStringLiteral("关闭"), titleBar_);
    close->setObjectName("closeButton");
    auto* bar = new QHBoxLayout(titleBar_);
    bar->setContentsMargins(8, 2, 8, 2);
    bar->addWidget(title);
    bar->addStretch();
    for (QWidget* w : {static_cast<QWidget*>(back), static_cast<QWidget*>(forward), static_cast<QWidget*>(refresh),
                       static_cast<QWidget*>(stop), static_cast<QWidget*>(close)})
        bar->addWidget(w);

    menu_ = makeView(this, "menuBrowser");
    content_ = makeView(this, "contentBrowser");
    content_->hide();
    auto* menuPage = static_cast<WebRolePage*>(menu_->page());
    menuPage->reportClicks();
    menuPage->allowLocalFolder(launcher::offlinePagesDir(ctx_));
    connect(menuPage, &WebRolePage::linkClicked, this, &ChannelWindow::openLink);
    connect(menuPage, &WebRolePage::newWindowRequested, this, [this](const QUrl& url) { openLink(url.toString(), {}); });
    connect(static_cast<WebRolePage*>(content_->page()), &WebRolePage::newWindowRequested, this,
            [this](const QUrl& url) { openLink(url.toString(), {}); });

    connect(back, &QToolButton::clicked, content_, &QWebEngineView::back);
    connect(forward, &QToolButton::clicked, content_, &QWebEngineView::forward);
    connect(refresh, &QToolButton::clicked, this, [this] { (content_->isVisible() ? content_ : menu_)->reload(); });
    connect(stop, &QToolButton::clicked, this, [this] {
        menu_->stop();
        content_->stop();
    });
    connect(close, &QPushButton::clicked, this, &ChannelWindow::closeChannel);
    // A crashed page renderer ends the channel through its normal close path.
    for (QWebEngineView* v : {menu_, content_})
        connect(v->page(), &QWebEnginePage::renderProcessTerminated, this,
                [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                    if (status != QWebEnginePage::NormalTerminationStatus) closeChannel();
                });

    // No site, or one that fails or keeps silent: the offline menu page, never a browser error.
    menuWait_.setSingleShot(true);
    menuWait_.setInterval(ContentPanel::kSiteWaitMs);
    connect(&menuWait_, &QTimer::timeout, this, &ChannelWindow::menuOffline);
    connect(menu_->page(), &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        if (menuOffline_ || info.url().isLocalFile()) return;
        switch (info.status()) {
            case QWebEngineLoadingInfo::LoadStartedStatus: menuWait_.start(); break;
            case QWebEngineLoadingInfo::LoadStoppedStatus: break;
            case QWebEngineLoadingInfo::LoadSucceededStatus:
                if (info.isErrorPage() || (info.errorDomain() != QWebEngineLoadingInfo::NoErrorDomain &&
                                           (info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain ||
                                            info.errorCode() >= 400)))
                    menuOffline();  // a loaded page reports its HTTP status (200) in the HTTP domain
                else menuWait_.stop();
                break;
            case QWebEngineLoadingInfo::LoadFailedStatus:
                if (info.errorCode() != -3) menuOffline();  // -3: replaced by a newer load
                break;
        }
    });

    qApp->installEventFilter(this);

    QTimer::singleShot(channel::kLoadDelayMs, this, [this] {
        menu_->load(QUrl(QString::fromStdString(launcher::pageAddressFor(ctx_, "FunChannel.htm"))));
    });
    // The first beat once the loop runs: by then the role has set up its termination signals, so
    // a program that sees the beat and ends the channel at once gets the close path, not a kill.
    QTimer::singleShot(0, this, &ChannelWindow::heartbeat);
    heartbeat_.setInterval(channel::kHeartbeatMs);
    connect(&heartbeat_, &QTimer::timeout, this, &ChannelWindow::heartbeat);
    heartbeat_.start();
    guardTimer_.setInterval(channel::kGuardMs);
    connect(&guardTimer_, &QTimer::timeout, this, &ChannelWindow::guard);
    guardTimer_.start();
}

void ChannelWindow::menuOffline() {
    menuWait_.stop();
    if (menuOffline_) return;
    menuOffline_ = true;
    menu_->load(QUrl(QString::fromStdString(
        launcher::offlinePageUrl(launcher::offlinePagesDir(ctx_), "FunChannel.htm"))));
}

void ChannelWindow::heartbeat() { channel::writeHeartbeat(config_, steadyClock().nowMs()); }

channel::Foreground ChannelWindow::foreground() const {
    // Where no window manager hands out activation (or on Wayland) the foreground window cannot be
    // known; only once this window has been active does "inactive" mean another program is in front.
    if (QGuiApplication::platformName() != "xcb" || !everActive_) return channel::Foreground::Unknown;
    return QGuiApplication::applicationState() == Qt::ApplicationActive ? channel::Foreground::Own
                                                                         : channel::Foreground::Other;
}

void ChannelWindow::guard() {
    if (isActiveWindow()) everActive_ = true;
    switch (guard_.step(foreground())) {
        case channel::ForegroundGuard::Action::None: break;
        case channel::ForegroundGuard::Action::Reclaim:
            raise();
            activateWindow();
            setFocus();
            // The click makes the window manager hand the input to us even where it refuses a
            // bare activation request from a background program. It goes out on its own X
            // connection, so it waits for our raise to reach the server first.
            if (hooks_.click)
                QTimer::singleShot(10, this, [this] {
                    if (!closed_ && isVisible()) hooks_.click();
                });
            break;
        case channel::ForegroundGuard::Action::Close: closeChannel(); break;
    }
}

void ChannelWindow::openLink(const QString& address, const QString& rectParam) {
    auto target = channel::linkTarget(address.toStdString());
    if (!target) return;
    if (auto r = channel::parseRectParam(rectParam.toStdString())) contentRect_ = r;
    QUrl url(QString::fromStdString(*target));
    QTimer::singleShot(1, this, [this, url] {
        layoutBrowsers();
        content_->show();
        content_->load(url);
        content_->setFocus();
    });
}

void ChannelWindow::layoutBrowsers() {
    const int top = 40;
    titleBar_->setGeometry(0, 0, width(), top);
    menu_->setGeometry(0, top, width(), height() - top);
    QRect area(0, top, width(), height() - top);
    QRect r = contentRect_ ? QRect(contentRect_->x, contentRect_->y, contentRect_->width, contentRect_->height)
                           : area.adjusted(0, 120, 0, 0);
    content_->setGeometry(r.intersected(area).isEmpty() ? area : r.intersected(area));
}

void ChannelWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutBrowsers();
}

bool ChannelWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        int key = static_cast<QKeyEvent*>(event)->key();
        channel::Key k = channel::Key::Other;
        switch (key) {
            case Qt::Key_Escape: k = channel::Key::Escape; break;
            case Qt::Key_Return:
            case Qt::Key_Enter: k = channel::Key::Enter; break;
            case Qt::Key_Shift: k = channel::Key::Shift; break;
            case Qt::Key_Control: k = channel::Key::Control; break;
            case Qt::Key_Alt: k = channel::Key::Alt; break;
            default: break;
        }
        if (channel::swallowed(k)) return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
        return true;
    return QWidget::eventFilter(watched, event);
}

void ChannelWindow::closeChannel() {
    if (closed_) return;
    closed_ = true;
    heartbeat_.stop();
    guardTimer_.stop();
    if (channel::closeChannel(config_) && hooks_.lockWorkstation) hooks_.lockWorkstation();
    qApp->quit();
}

void ChannelWindow::closeEvent(QCloseEvent* event) {
    closeChannel();
    event->accept();
}

// ------------------------------------------------------------------ application window

AppManageWindow::AppManageWindow(const appmanage::Args& args, QWidget* parent) : QWidget(parent), args_(args) {
    setObjectName("appManageWindow");
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QString::fromStdString(args.title));
    setStyleSheet("#appManageWindow { background: rgb(250, 250, 250); }");
    appmanage::Layout l = appmanage::layout(args);
    setFixedSize(l.windowWidth, l.windowHeight);

    auto* title = new QLabel(QString::fromStdString(args.title), this);
    title->setObjectName("appTitle");
    title->setFont(titleFont());
    title->setGeometry(6, 0, std::max(0, l.windowWidth - 150), 25);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName("closeButton");
    close->setGeometry(l.windowWidth - 52, 2, 50, 21);
    auto* minimize = new QPushButton(QStringLiteral("最小化"), this);
    minimize->setObjectName("minimizeButton");
    minimize->setGeometry(l.windowWidth - 112, 2, 58, 21);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(minimize, &QPushButton::clicked, this, &QWidget::showMinimized);

    view_ = makeView(this, "appBrowser");
    // Only a region of the page shows: the browser's own scroll bars would sit inside it.
    view_->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    view_->setGeometry(l.browser.x, l.browser.y, l.browser.width, l.browser.height);
    view_->setMask(QRegion(l.clip.x, l.clip.y, l.clip.width, l.clip.height));
    view_->lower();

    QScreen* s = screenOf(this);
    if (s) {
        QRect g = s->geometry();
        move(g.x() + (g.width() - l.windowWidth) / 2, g.y() + (g.height() - l.windowHeight) / 2);
    }
    QTimer::singleShot(appmanage::kStartDelayMs, this, [this] {
        if (appmanage::endsAtOnce(args_)) {
            qApp->exit(0);
            return;
        }
        view_->load(QUrl(QString::fromStdString(args_.address)));
        view_->setFocus();
    });
}

void AppManageWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && event->position().y() < 25) {
        dragging_ = true;
        dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QWidget::mousePressEvent(event);
}

void AppManageWindow::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) move(event->globalPosition().toPoint() - dragOffset_);
    QWidget::mouseMoveEvent(event);
}

void AppManageWindow::mouseReleaseEvent(QMouseEvent* event) {
    dragging_ = false;
    QWidget::mouseReleaseEvent(event);
}

void AppManageWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    qApp->quit();
}

// ------------------------------------------------------------------ pop-up

WebInfoWindow::WebInfoWindow(const AppContext& ctx, ConfigStore& config, const webinfo::Args& args, QWidget* parent)
    : QWidget(parent), config_(config), args_(args) {
    setObjectName("webInfoWindow");
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setWindowTitle(QString::fromStdString(ctx.applicationName) + QString::fromUtf8(webinfo::kTitleSuffix));
    setStyleSheet("#webInfoWindow { background: rgb(250, 250, 250); border: 1px solid rgb(180, 180, 180); }");
    auto* title = new QLabel(windowTitle(), this);
    title->setObjectName("webInfoTitle");
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName("closeButton");
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    view_ = makeView(this, "webInfoBrowser");
    auto* top = new QHBoxLayout;
    top->addWidget(title);
    top->addStretch();
    top->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addLayout(top);
    layout->addWidget(view_, 1);

    limit_.setSingleShot(true);
    limit_.setInterval(webinfo::kLoadLimitMs);
    connect(&limit_, &QTimer::timeout, this, [] { qApp->exit(0); });  // never loaded: gone, not marked shown
    connect(view_, &QWebEngineView::loadFinished, this, [this](bool ok) {
        if (!ok || loaded_) return;
        loaded_ = true;
        limit_.stop();
        webinfo::markShown(config_, args_);
        show();
        raise();
    });
    QTimer::singleShot(webinfo::kLayoutDelayMs, this, &WebInfoWindow::layOut);
}

void WebInfoWindow::layOut() {
    QScreen* s = screenOf(this);
    QRect screen = s ? s->geometry() : QRect(0, 0, 1024, 768);
    QRect available = s ? s->availableGeometry() : screen;
    WebRect r = webinfo::place(args_, toRect(screen), toRect(available));
    setGeometry(r.x, r.y, r.width, r.height);
    QTimer::singleShot(webinfo::kLayoutDelayMs, this, &WebInfoWindow::startLoad);
}

void WebInfoWindow::startLoad() {
    if (webinfo::endsAtOnce(args_)) {
        qApp->exit(0);
        return;
    }
    limit_.start();
    view_->load(QUrl(QString::fromStdString(args_.address)));
}

void WebInfoWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    qApp->quit();
}

}  // namespace kalimo::ui
