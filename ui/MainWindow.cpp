#include "ui/MainWindow.h"

#include "launcher/ContentSite.h"
#include "shell/Skin.h"
#include "ui/ProgramIcon.h"
#include "ui/OpenNotice.h"
#include "ui/ShellDialogs.h"
#include "ui/WebArea.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QMessageBox>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

namespace kalimo {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
QString css(const Rgb& c) { return QString("rgb(%1,%2,%3)").arg(c.r).arg(c.g).arg(c.b); }

constexpr int kCaptionButtonWidth = 30;
constexpr int kCaptionButtonHeight = 22;
constexpr int kToolButtonWidth = 52;
constexpr int kToolButtonHeight = 22;

// A page that is its web page and nothing else.
QWidget* webOnlyPage(const PageInfo& info, QWidget* parent) {
    auto* page = new QWidget(parent);
    page->setObjectName(QString("webPage%1").arg(info.page));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ui::WebArea(page));
    return page;
}

// A page whose own window has not been built yet.
QWidget* placeholderPage(const PageInfo& info, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    auto* label = new QLabel(QString("%1\n\n%2").arg(info.tab, info.slogan), page);
    label->setObjectName(QString("placeholder%1").arg(info.page));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet("color: rgb(120,120,120); font-size: 16px;");
    layout->addWidget(label);
    return page;
}

}  // namespace

MainWindow::MainWindow(MainWindowSetup setup, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), setup_(std::move(setup)), ctx_(*setup_.context),
      settings_(ctx_.configFile) {
    setObjectName("mainWindow");
    setWindowTitle(q(ctx_.applicationName));
    setWindowIcon(programIcon());
    setAttribute(Qt::WA_OpaquePaintEvent);
    rules_ = std::make_unique<MainWindowRules>(ctx_, settings_, static_cast<MainWindowHost&>(*this));
    resize(ctx_.mainWidth, ctx_.mainHeight);

    for (MainTimer t : {MainTimer::TabLoad, MainTimer::Hide, MainTimer::Start, MainTimer::IdleWatch,
                        MainTimer::Launch, MainTimer::Cleanup}) {
        auto* timer = new QTimer(this);
        timer->setSingleShot(!timerRepeats(t));
        // The hide timer has to keep a 50 ms rhythm; the others may be coarse.
        timer->setTimerType(t == MainTimer::IdleWatch ? Qt::CoarseTimer : Qt::PreciseTimer);
        connect(timer, &QTimer::timeout, this, [this, t] { rules_->timerFired(t); });
        timers_[t] = timer;
    }
    buildControls();
    layoutControls();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls() {
    title_ = new QLabel(q(mainTitle(ctx_.applicationName, ctx_.version)), this);
    title_->setObjectName("titleLine");
    QFont titleFont = title_->font();
    titleFont.setPointSize(12);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);

    slogan_ = new QLabel(this);
    slogan_->setObjectName("sloganLine");
    slogan_->setAttribute(Qt::WA_TransparentForMouseEvents);

    version_ = new QLabel(q(versionLine(ctx_.version)), this);
    version_->setObjectName("versionLine");
    version_->setAttribute(Qt::WA_TransparentForMouseEvents);

    link_ = new QLabel("<a href=\"site\">Kalimo官网</a>", this);
    link_->setObjectName("siteLink");
    link_->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(link_, &QLabel::linkActivated, this, [this] { openSite(); });

    auto button = [this](const char* name, const QString& text, const QString& tip) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setFocusPolicy(Qt::NoFocus);
        if (!tip.isEmpty()) b->setToolTip(tip);
        return b;
    };
    minimise_ = button("minimiseButton", "_", "最小化");
    maximise_ = button("maximiseButton", "□", "最大化");
    close_ = button("closeButton", "X", "关闭");
    skinButton_ = button("skinButton", "换肤", {});
    settingsButton_ = button("settingsButton", "设置", {});
    downloadButton_ = button("downloadButton", "下载", {});
    connect(minimise_, &QPushButton::clicked, this, [this] { showMinimized(); });
    connect(maximise_, &QPushButton::clicked, this, [this] { rules_->toggleMaximised(); });
    connect(close_, &QPushButton::clicked, this, [this] { rules_->closeRequested(); });
    connect(skinButton_, &QPushButton::clicked, this, &MainWindow::openSkinWindow);
    connect(settingsButton_, &QPushButton::clicked, this, &MainWindow::openSettingsWindow);
    connect(downloadButton_, &QPushButton::clicked, this, &MainWindow::download);

    // Every tab that may be shown; the rules say which are (the extra ones can come later).
    for (const TabButton& tab : tabButtons(true)) {
        auto* b = button("", q(tab.name), {});
        b->setObjectName(QString("tab%1").arg(tab.page));
        b->setCheckable(true);
        const int page = tab.page;
        connect(b, &QPushButton::clicked, this, [this, page, b] {
            // A second press of the current tab keeps it selected and does nothing else.
            if (!rules_->pressTab(page)) b->setChecked(true);
        });
        tabButtons_[page] = b;
    }

    for (int page = 1; page <= kPageCount; ++page) {
        auto* area = new QScrollArea(this);
        area->setObjectName(QString("page%1").arg(page));
        area->setWidgetResizable(true);
        area->setFrameShape(QFrame::NoFrame);
        QWidget* content = nullptr;
        if (page == 1 && setup_.saverPage) content = setup_.saverPage(area);
        else if (page != 1 && setup_.otherPage) content = setup_.otherPage(page, area);
        if (!content && pageInfo(page).webPage) content = webOnlyPage(pageInfo(page), area);
        const bool placeholder = !content || content->objectName().startsWith("webPage");
        if (!content) content = placeholderPage(pageInfo(page), area);
        if (page == 1) content->setObjectName(content->objectName().isEmpty() ? "saverPage" : content->objectName());
        area->setWidget(content);
        // Pages sit on the windows' own light background, whatever the skin.
        QPalette light = area->palette();
        light.setColor(QPalette::Window, QColor(kWindowBackground.r, kWindowBackground.g, kWindowBackground.b));
        area->setPalette(light);
        area->viewport()->setPalette(light);
        area->viewport()->setAutoFillBackground(true);
        if (placeholder) {
            content->setAutoFillBackground(true);
            content->setPalette(light);
        }
        area->hide();
        pages_[std::size_t(page - 1)] = area;
        if (pageInfo(page).webPage) webAreas_[std::size_t(page - 1)] = content->findChild<QWidget*>("webArea");
    }
}

void MainWindow::layoutControls() {
    const int w = width(), h = height();
    title_->setGeometry(6, 4, 250, 18);
    close_->setGeometry(w - 4 - kCaptionButtonWidth, 2, kCaptionButtonWidth, kCaptionButtonHeight);
    maximise_->setGeometry(close_->x() - kCaptionButtonWidth, 2, kCaptionButtonWidth, kCaptionButtonHeight);
    minimise_->setGeometry(maximise_->x() - kCaptionButtonWidth, 2, kCaptionButtonWidth, kCaptionButtonHeight);
    slogan_->setGeometry(262, 4, std::max(0, minimise_->x() - 262 - 8), 18);
    int x = w - 6 - kToolButtonWidth;
    for (QPushButton* b : {downloadButton_, settingsButton_, skinButton_}) {
        b->setGeometry(x, 26, kToolButtonWidth, kToolButtonHeight);
        x -= kToolButtonWidth + 4;
    }
    link_->setGeometry(x - 70, 28, 74, 18);
    version_->setGeometry(x - 70 - 112, 28, 108, 18);
    for (auto& [page, b] : tabButtons_) b->hide();
    for (const TabButton& tab : rules_->tabs()) {
        QPushButton* b = tabButtons_[tab.page];
        b->setGeometry(tab.x, tab.y, tab.width, tab.height);
        b->show();
    }
    // The pages fill the face below the tabs, inside its 5-pixel border.
    for (QScrollArea* area : pages_) area->setGeometry(kPageLeft, kPageTop, w - 2 * kPageLeft, h - kPageTop - kPageLeft);
}

void MainWindow::open() {
    setWindowIcon(programIcon());
    rules_->open();
}

void MainWindow::applySkin(int skin) {
    skin_ = normaliseSkin(skin);
    skinApplied_ = true;
    drawFace();
    styleControls();
    update();
    settings_.setSkinStyle(skin_);
}

void MainWindow::drawFace() {
    const Skin& skin = skinFor(skin_ ? skin_ : 1);
    face_ = QImage(size(), QImage::Format_RGB32);
    QPainter p(&face_);
    for (int row = 0; row < kGradientRows && row < face_.height(); ++row) {
        const Rgb c = gradientRow(skin, row);
        p.fillRect(0, row, face_.width(), 1, QColor(c.r, c.g, c.b));
    }
    const Rgb last = gradientRow(skin, kGradientRows - 1);
    if (face_.height() > kGradientRows)
        p.fillRect(0, kGradientRows, face_.width(), face_.height() - kGradientRows, QColor(last.r, last.g, last.b));
    p.fillRect(QRect(QPoint(5, 50), QPoint(face_.width() - 5, 80)),
               QColor(kWindowBackground.r, kWindowBackground.g, kWindowBackground.b));
    if (!rules_->maximised()) {
        p.setPen(QColor(kFaceOutline.r, kFaceOutline.g, kFaceOutline.b));
        p.drawRect(0, 0, face_.width() - 1, face_.height() - 1);
    }
}

void MainWindow::styleControls() {
    const Skin& s = skinFor(skin_);
    title_->setStyleSheet(QString("color: %1;").arg(css(s.title)));
    slogan_->setStyleSheet(QString("color: %1;").arg(css(s.captionButton)));
    version_->setStyleSheet(QString("color: %1;").arg(css(s.captionButton)));
    link_->setStyleSheet(QString("color: %1;").arg(css(s.captionButton)));
    const QString caption = QString("QPushButton { color: %1; background: transparent; border: none; font-weight: bold; }"
                                    "QPushButton:hover { background: %2; }"
                                    "QPushButton:pressed { background: %3; }")
                                .arg(css(s.captionButton), css(s.tabFaces[1]), css(s.tabFaces[0]));
    for (QPushButton* b : {minimise_, maximise_, close_}) b->setStyleSheet(caption);
    const QString tool = QString("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 3px; }"
                                 "QPushButton:hover { background: %4; }"
                                 "QPushButton:pressed { background: %5; }")
                             .arg(css(s.toolButtonText), css(s.toolButtonFace), css(s.tabFaces[2]),
                                  "rgb(255,255,255)", css(s.tabFaces[0]));
    for (QPushButton* b : {skinButton_, settingsButton_, downloadButton_}) b->setStyleSheet(tool);
    const QString tab = QString("QPushButton { color: black; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                "stop:0 %2, stop:1 %1); border: 1px solid %3; border-bottom: none; "
                                "border-top-left-radius: 4px; border-top-right-radius: 4px; }"
                                "QPushButton:hover { background: %2; }"
                                "QPushButton:checked { color: %4; background: rgb(250,250,250); font-weight: bold; }")
                            .arg(css(s.tabFaces[0]), css(s.tabFaces[1]), css(s.tabFaces[2]), css(s.tabSelectedText));
    for (auto& [page, b] : tabButtons_) b->setStyleSheet(tab);
}

void MainWindow::paintEvent(QPaintEvent*) {
    if (!skinApplied_) applySkin(settings_.skinStyle());
    if (face_.size() != size()) drawFace();
    QPainter p(this);
    p.drawImage(0, 0, face_);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutControls();
    if (skinApplied_) drawFace();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (exiting_) return event->accept();
    event->ignore();
    rules_->closeRequested();
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    const int k = event->key();
    if (k == Qt::Key_Escape || k == Qt::Key_Return || k == Qt::Key_Enter) return event->accept();
    QWidget::keyPressEvent(event);
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && event->position().y() < kDragBandHeight && !rules_->maximised()) {
        // With a window manager it moves the window itself; without one we follow the mouse.
        if (windowHandle() && windowHandle()->startSystemMove()) return;
        dragging_ = true;
        dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QWidget::mousePressEvent(event);
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) move(event->globalPosition().toPoint() - dragOffset_);
    QWidget::mouseMoveEvent(event);
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event) {
    dragging_ = false;
    QWidget::mouseReleaseEvent(event);
}

void MainWindow::armTimer(MainTimer timer, int ms) { timers_[timer]->start(ms); }

void MainWindow::disarmTimer(MainTimer timer) { timers_[timer]->stop(); }

void MainWindow::selectPage(int page) {
    for (auto& [n, b] : tabButtons_) b->setChecked(n == page);
    for (int n = 1; n <= kPageCount; ++n) {
        QScrollArea* area = pages_[std::size_t(n - 1)];
        if (n == page) {
            area->verticalScrollBar()->setValue(0);
            area->show();
        } else {
            area->hide();
        }
    }
}

void MainWindow::setSlogan(const std::string& text) { slogan_->setText(q(text)); }

void MainWindow::tabsChanged() { layoutControls(); }

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The page asked for while the window was hidden (the hidden start) loads once it is seen.
    if (const int page = std::exchange(pendingWebPage_, 0); page && page == rules_->currentPage())
        rules_->timerFired(MainTimer::TabLoad);
}

void MainWindow::loadWebPage(int page, const std::string& pageName, const std::string& address) {
    if (page < 1 || page > kPageCount) return;
    const std::size_t i = std::size_t(page - 1);
    QWidget* area = webAreas_[i];
    if (!area) return;
    // The web engine waits until a page is seen: a hidden start stays small.
    if (!isVisible()) {
        pendingWebPage_ = page;
        return;
    }
    const std::string offline = setup_.offlineUrl ? setup_.offlineUrl(pageName) : std::string();
    auto* webArea = static_cast<ui::WebArea*>(area);
    // A panel the user closed comes back with the next load of its page.
    for (QWidget* w = webArea; w && w != pages_[i]->widget(); w = w->parentWidget()) w->show();
    if (!panels_[i] && !plainPages_[i] && setup_.contentView) {
        panels_[i] = setup_.contentView(webArea);
        if (panels_[i]) webArea->setView(panels_[i]->widget());
    }
    if (panels_[i]) {
        panels_[i]->load(address, offline);
        return;
    }
    // No web engine: the offline copy as rich text, its "kalimo:" links still working.
    if (!plainPages_[i]) {
        auto* text = new QTextBrowser(webArea);
        text->setObjectName("plainPage");
        text->setOpenLinks(false);
        text->setFrameShape(QFrame::NoFrame);
        connect(text, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
            const QString scheme = url.scheme().toLower();
            if (scheme == "kalimo" && setup_.pageAction) setup_.pageAction(url.toString().toStdString());
            else if ((scheme == "http" || scheme == "https") && setup_.open) setup_.open(url.toString().toStdString());
        });
        webArea->setView(text);
        plainPages_[i] = text;
    }
    static_cast<QTextBrowser*>(plainPages_[i])->setSource(QUrl(QString::fromStdString(offline)));
}

ui::ContentPanel* MainWindow::contentPanel(int page) const {
    return page >= 1 && page <= kPageCount ? panels_[std::size_t(page - 1)] : nullptr;
}

void MainWindow::reloadOfflinePages() {
    for (ui::ContentPanel* panel : panels_)
        if (panel && panel->showingOffline()) panel->reload();
    for (QWidget* plain : plainPages_)
        if (plain) static_cast<QTextBrowser*>(plain)->reload();
}

void MainWindow::showWindow(WindowShow how) {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    switch (how) {
        case WindowShow::Maximised: showMaximized(); break;
        case WindowShow::Minimised: showMinimized(); return;
        case WindowShow::Normal: showNormal(); break;
        case WindowShow::NormalCentred:
            setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
            resize(ctx_.mainWidth, ctx_.mainHeight);
            if (screen) move(screen->availableGeometry().center() - rect().center());
            showNormal();
            break;
    }
    raise();
    activateWindow();
}

void MainWindow::setMaximisedLook(bool maximised) {
    maximise_->setToolTip(maximised ? "还原" : "最大化");
    if (skinApplied_) drawFace();
}

void MainWindow::minimiseAndHide() {
    // Minimised first so that coming back restores it; setWindowState does not map a hidden window.
    setWindowState(windowState() | Qt::WindowMinimized);
    hide();
}

void MainWindow::moveOffScreen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) move(screen->geometry().right() + 100, screen->geometry().bottom() + 100);
}

bool MainWindow::trayAvailable() { return setup_.trayAvailable && setup_.trayAvailable(); }

void MainWindow::showCloseHint() {
    CloseHintDialog hint(settings_, this);
    hint.exec();
}

void MainWindow::exitProgram() {
    exiting_ = true;
    emit exitRequested();
}

void MainWindow::bringUp() {
    rules_->restore();
    // Left on the task bar with "_" (or there for want of a tray): up it comes as well.
    if (isMinimized()) {
        showWindow(rules_->maximised() ? WindowShow::Maximised : WindowShow::NormalCentred);
        ctx_.mainVisible = true;
    }
    raise();
    activateWindow();
}

QWidget* MainWindow::page(int page) const {
    if (page < 1 || page > kPageCount) return nullptr;
    return pages_[std::size_t(page - 1)]->widget();
}

void MainWindow::openSkinWindow() {
    if (!skinDialog_) {
        skinDialog_ = new SkinDialog([this](int skin) { applySkin(skin); }, this);
        skinDialog_->setAttribute(Qt::WA_DeleteOnClose);
    }
    skinDialog_->show();
    skinDialog_->raise();
    skinDialog_->activateWindow();
}

void MainWindow::openSettingsWindow() {
    if (!setup_.autostart) return;
    SettingsDialog dialog(settings_, setup_.autostart(), this, setup_.lockSession);
    if (dialog.exec() != QDialog::Accepted) return;
    // A new content site serves from now on: the page in view loads again from it.
    const std::string before = ctx_.webBase;
    launcher::applyContentSite(ctx_);
    if (ctx_.webBase != before && rules_->currentPage() > 0) rules_->timerFired(MainTimer::TabLoad);
}

void MainWindow::openAboutWindow() {
    AboutDialog about(ctx_, this);
    about.exec();
}

void MainWindow::download() {
    if (!setup_.process) return;
    setup_.process->startSelf(" ,-DLFile");
    settings_.store().writeString(kDownloadSection, "FLAG", "1");
}

void MainWindow::openSite() {
    // The site's home, or without a site the offline page that says how to set one.
    ui::openOrTell(this, launcher::homeAddressFor(ctx_), [this](const std::string& target) {
        if (setup_.open) return setup_.open(target);
        return setup_.process && setup_.process->openUrl(target);
    });
}

QJsonObject MainWindow::describeState() const {
    MainStateInput in;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible()) continue;
        const QRect g = w->geometry();
        in.windows.push_back({w->objectName().toStdString(), w->windowTitle().toStdString(), g.x(), g.y(), g.width(),
                              g.height()});
    }
    in.currentPage = rules_->currentPage();
    for (const TabButton& t : rules_->tabs()) in.tabs.push_back(t.name);
    in.slogan = rules_->slogan();
    in.skin = skin_ ? skin_ : normaliseSkin(const_cast<Settings&>(settings_).skinStyle());
    in.maximised = rules_->maximised();
    in.mainVisible = ctx_.mainVisible.load();
    in.hideState = ctx_.hideState.load();
    in.saverRunning = ctx_.saverRunning.load();
    in.trayAvailable = setup_.trayAvailable && setup_.trayAvailable();
    if (setup_.saverPageState) in.pages.push_back({"saverPage", setup_.saverPageState()});
    if (setup_.idleWatchState) in.pages.push_back({"idleWatch", setup_.idleWatchState()});
    QJsonObject out = describeMainState(in);
    out.insert("minimised", isMinimized());
    QJsonObject web;
    for (int page = 1; page <= kPageCount; ++page) {
        const ui::ContentPanel* panel = panels_[std::size_t(page - 1)];
        if (!panel) continue;
        QJsonObject p;
        p.insert("requested", q(panel->requestedUrl()));
        p.insert("shown", q(panel->shownUrl()));
        p.insert("offline", panel->showingOffline());
        web.insert(QString::number(page), p);
    }
    out.insert("webPages", web);
    return out;
}

}  // namespace kalimo
