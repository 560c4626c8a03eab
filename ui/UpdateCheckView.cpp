#include "ui/UpdateCheckView.h"

#include "ui/WebRoleWindows.h"

#include <QUrl>
#include <QWebEngineView>

namespace kalimo::ui {

UpdateCheckView::UpdateCheckView(AppContext& ctx, ConfigStore& config, Process& process, QWidget* settingsPage,
                                 Hooks hooks)
    : QObject(settingsPage), page_(settingsPage), check_(ctx, config, process, *this), hooks_(std::move(hooks)) {
    reoffer_.setInterval(UpdateCheck::kReofferMs);
    connect(&reoffer_, &QTimer::timeout, this, [this] {
        if (check_.reofferDue(hooks_.saverRunning && hooks_.saverRunning())) reoffer_.stop();
    });
}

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

void UpdateCheckView::placeBrowser(bool) {
    ensureBrowser();
    // Only read, never shown: the tab's own web column shows this page where the page keeps room
    // for it, so that it never lies over the playlist.
    view_->hide();
}

void UpdateCheckView::showHiddenFeatures() {
    if (hooks_.showHiddenFeatures) hooks_.showHiddenFeatures();
}

void UpdateCheckView::openUpdateDialog() {
    if (hooks_.updateRequired) hooks_.updateRequired(ensureBrowser()->window());
}

void UpdateCheckView::startReofferTimer() { reoffer_.start(); }

void UpdateCheckView::onLoadFinished(bool ok) {
    const std::string url = view_->url().toString().toStdString();
    if (!ok) {
        check_.documentCompleted(url, {}, {});
        if (hooks_.checked) hooks_.checked(false, {});
        return;
    }
    const std::string title = view_->title().toStdString();
    // One scan of the document as the engine holds it, per load.
    view_->page()->toHtml([this, url, title](const QString& html) {
        ParamDecisions d = check_.documentCompleted(url, title, html.toStdString());
        QStringList lines;
        for (const auto& line : d.lines) lines << QString::fromStdString(line);
        if (hooks_.checked) hooks_.checked(check_.recognised(), lines);
    });
}

}  // namespace kalimo::ui
