#include "ui/UpdateCheckView.h"

#include "ui/WebRoleWindows.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegion>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace kalimo::ui {

std::string homeAddress(const AppContext& ctx) {
    std::string base = ctx.webBase;
    const std::string sub = "/SubPage/";
    if (base.size() >= sub.size() && base.compare(base.size() - sub.size(), sub.size(), sub) == 0)
        base.resize(base.size() - sub.size());
    return base + "/";
}

UpdateCheckView::UpdateCheckView(AppContext& ctx, ConfigStore& config, Process& process, QWidget* settingsPage,
                                 Hooks hooks)
    : QObject(settingsPage), ctx_(ctx), page_(settingsPage), check_(ctx, config, process, *this), hooks_(std::move(hooks)) {
    load_.setSingleShot(true);
    load_.setInterval(UpdateCheck::kLoadDelayMs);
    connect(&load_, &QTimer::timeout, this, [this] { check_.loadDue(); });
    reoffer_.setInterval(UpdateCheck::kReofferMs);
    connect(&reoffer_, &QTimer::timeout, this, [this] {
        if (check_.reofferDue(hooks_.saverRunning && hooks_.saverRunning())) reoffer_.stop();
    });
}

void UpdateCheckView::start() { load_.start(); }

QWebEngineView* UpdateCheckView::ensureBrowser() {
    // Made at the first load, not with the page: the web engine costs the program's start a lot.
    if (view_) return view_;
    view_ = new QWebEngineView(page_);
    view_->setObjectName("parameterBrowser");
    view_->setPage(new WebRolePage(view_));
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    view_->hide();
    connect(view_, &QWebEngineView::loadFinished, this, &UpdateCheckView::onLoadFinished);
    return view_;
}

void UpdateCheckView::navigate(const std::string& url) { ensureBrowser()->load(QUrl(QString::fromStdString(url))); }

void UpdateCheckView::placeBrowser(bool recognised) {
    ensureBrowser();
    // Clipped to (2, 2)–(458, 538) of its own area; out of sight when the page is not ours.
    if (recognised) {
        view_->setGeometry(570, 30, 460, 540);
        view_->setMask(QRegion(2, 2, 456, 536));
        view_->show();
    } else {
        view_->setGeometry(570, 2800, 30, 100);
        view_->hide();
    }
}

void UpdateCheckView::showHiddenFeatures() {
    if (hooks_.showHiddenFeatures) hooks_.showHiddenFeatures();
}

void UpdateCheckView::openUpdateDialog() {
    if (hooks_.updateRequired) {
        hooks_.updateRequired();
        return;
    }
    UpdateDialog dialog(homeAddress(ctx_),
                        [](const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); },
                        hooks_.hideMainWindow, view_->window());
    dialog.exec();
    if (hooks_.exitProgram) hooks_.exitProgram();
}

void UpdateCheckView::startReofferTimer() { reoffer_.start(); }

void UpdateCheckView::onLoadFinished(bool ok) {
    const std::string url = view_->url().toString().toStdString();
    if (!ok) {
        check_.documentCompleted(url, {}, {});
        emit checked(false, {});
        return;
    }
    const std::string title = view_->title().toStdString();
    // One scan of the document as the engine holds it, per load.
    view_->page()->toHtml([this, url, title](const QString& html) {
        ParamDecisions d = check_.documentCompleted(url, title, html.toStdString());
        QStringList lines;
        for (const auto& line : d.lines) lines << QString::fromStdString(line);
        emit checked(check_.recognised(), lines);
    });
}

UpdateDialog::UpdateDialog(const std::string& homeAddress, std::function<void(const std::string&)> openUrl,
                           std::function<void()> hideMainWindow, QWidget* parent)
    : QDialog(parent), home_(homeAddress) {
    setObjectName("updateDialog");
    setWindowTitle(QStringLiteral("软件更新下载"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setStyleSheet("QDialog { background: rgb(250, 250, 250); }");
    auto* layout = new QVBoxLayout(this);
    const QString home = QString::fromStdString(homeAddress);
    const QString lines[] = {QStringLiteral("当前版本已停止使用"), QStringLiteral("请到官网下载最新版本"),
                             QStringLiteral("网址：") + home};
    const char* names[] = {"stoppedLine", "downloadLine", "addressLine"};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(QStringLiteral("<a href=\"%1\" style=\"color: rgb(10, 100, 220);\">%2</a>")
                                     .arg(home.toHtmlEscaped(), lines[i].toHtmlEscaped()),
                                 this);
        label->setObjectName(names[i]);
        label->setToolTip(home);
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        connect(label, &QLabel::linkActivated, this, [openUrl, this] {
            if (openUrl) openUrl(home_);
        });
        layout->addWidget(label);
    }
    auto* update = new QPushButton(QStringLiteral("更新"), this);
    update->setObjectName("updateButton");
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName("cancelButton");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(update);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(update, &QPushButton::clicked, this, [this, openUrl] {
        if (openUrl) openUrl(home_);
        done(QDialog::Accepted);
    });
    connect(cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    if (hideMainWindow) QTimer::singleShot(100, this, [hideMainWindow] { hideMainWindow(); });
}

void UpdateDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace kalimo::ui
