#include "ui/ContentView.h"

#include <QUuid>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace kalimo::ui {

namespace {

// Reports left clicks on download elements (attribute "self") and on "kalimo:" links, and keeps
// the page from acting on them itself. It runs in a world of its own: the page's scripts see
// neither it nor its token.
const char* kClickScript = R"JS(
(function () {
  if (window.__kalimoContent) return;
  window.__kalimoContent = true;
  var token = '%1';
  document.addEventListener('click', function (e) {
    if (e.button !== 0) return;
    for (var n = e.target; n && n.nodeType === 1; n = n.parentElement) {
      var self = n.getAttribute('self');
      if (self) {
        e.preventDefault();
        e.stopPropagation();
        console.log(token + 'self:' + self);
        return;
      }
      if (n.tagName === 'A') {
        var href = n.getAttribute('href') || '';
        if (/^\s*kalimo:/i.test(href)) {
          e.preventDefault();
          e.stopPropagation();
          console.log(token + 'action:' + href.trim());
        }
        return;
      }
    }
  }, true);
})();
)JS";

// A finished load that is an error: an HTTP status of 400 or more, or any error of another domain.
bool loadFailed(const QWebEngineLoadingInfo& info) {
    if (info.errorDomain() == QWebEngineLoadingInfo::NoErrorDomain) return false;
    if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) return info.errorCode() >= 400;
    return true;
}

// The engine's code for a load that a newer one replaced.
constexpr int kAborted = -3;

// Shown when even the offline copy cannot be read: the view never shows a browser error.
const char* kNoPage =
    "<html><head><meta charset=\"utf-8\"></head><body style=\"background: rgb(250,250,250); font-family: sans-serif; "
    "color: rgb(90,90,90); padding: 24px\">页面暂时无法显示。</body></html>";

// A window a page opens: its first address goes to the desktop's browser, the window never exists.
class HandOffPage : public QWebEnginePage {
public:
    explicit HandOffPage(ContentPage* opener) : QWebEnginePage(opener), opener_(opener) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        QMetaObject::invokeMethod(opener_, "externalRequested", Qt::QueuedConnection, Q_ARG(QUrl, url));
        deleteLater();
        return false;
    }

private:
    ContentPage* opener_;
};

}  // namespace

ContentPage::ContentPage(QObject* parent)
    : QWebEnginePage(parent), token_("kalimo-" + QUuid::createUuid().toString(QUuid::WithoutBraces) + ":") {
    QWebEngineScript script;
    script.setName("kalimo-content-clicks");
    script.setSourceCode(QString::fromUtf8(kClickScript).arg(token_));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    scripts().insert(script);
}

bool ContentPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
    const QString scheme = url.scheme().toLower();
    if (scheme == "kalimo") {
        if (isMainFrame) QMetaObject::invokeMethod(this, "actionRequested", Qt::QueuedConnection, Q_ARG(QString, url.toString()));
        return false;
    }
    return scheme == "http" || scheme == "https" || scheme == "file" || url.toString() == "about:blank";
}

void ContentPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&) {
    if (!message.startsWith(token_)) return;
    const QString rest = message.mid(token_.size());
    if (rest.startsWith("self:")) emit downloadClicked(rest.mid(5));
    else if (rest.startsWith("action:")) emit actionRequested(rest.mid(7));
}

QWebEnginePage* ContentPage::createWindow(WebWindowType) { return new HandOffPage(this); }

ContentView::ContentView(QWidget* parent, Hooks hooks) : QWidget(parent), hooks_(std::move(hooks)) {
    setObjectName("contentView");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new QWebEngineView(this);
    view_->setObjectName("contentBrowser");
    auto* page = new ContentPage(view_);
    view_->setPage(page);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(view_);
    connect(page, &ContentPage::downloadClicked, this, [this](const QString& self) {
        if (hooks_.download) hooks_.download(self.toStdString(), view_->url().toString().toStdString());
    });
    connect(page, &ContentPage::actionRequested, this, [this](const QString& url) {
        if (hooks_.action) hooks_.action(url.toStdString());
    });
    connect(page, &ContentPage::externalRequested, this, [this](const QUrl& url) {
        const QString scheme = url.scheme().toLower();
        if (hooks_.openExternal && (scheme == "http" || scheme == "https")) hooks_.openExternal(url.toString().toStdString());
    });
    connect(page, &QWebEnginePage::loadingChanged, this, &ContentView::loadingChanged);
    wait_.setSingleShot(true);
    wait_.setInterval(kSiteWaitMs);
    connect(&wait_, &QTimer::timeout, this, &ContentView::fallBack);
}

void ContentView::load(const std::string& siteUrl, const std::string& offlineUrl) {
    offlineUrl_ = QUrl(QString::fromStdString(offlineUrl));
    offline_ = siteUrl.empty();
    requested_ = offline_ ? offlineUrl_ : QUrl(QString::fromStdString(siteUrl));
    wait_.stop();
    settled_ = false;
    view_->load(requested_);
}

void ContentView::reload() {
    if (offline_) view_->load(offlineUrl_);
    else view_->reload();
}

std::string ContentView::shownUrl() const { return view_->url().toString().toStdString(); }

void ContentView::loadingChanged(const QWebEngineLoadingInfo& info) {
    // Once the page is there, later navigations of the user (a "kalimo:" link among them) are theirs.
    if (settled_ || info.url().scheme().compare("kalimo", Qt::CaseInsensitive) == 0) return;
    switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            // Counted from the request on the wire: the engine's own first start is not the site's.
            if (!offline_ && !wait_.isActive()) wait_.start();
            return;
        case QWebEngineLoadingInfo::LoadStoppedStatus: return;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            // An error status of the site is its error page: the offline copy serves instead.
            // A page that loaded reports its HTTP status in the HTTP domain: 200 is no error.
            if (!offline_ && (info.isErrorPage() || loadFailed(info))) {
                fallBack();
                return;
            }
            if (!offline_) wait_.stop();
            settled_ = true;
            return;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            // Aborted by a newer load (a reload, a click during the load): that one reports itself.
            if (info.errorCode() == kAborted) return;
            if (!offline_) {
                fallBack();
            } else if (info.url() == offlineUrl_ || offlineUrl_.isEmpty()) {
                view_->setHtml(QString::fromUtf8(kNoPage));
            }
            return;
    }
}

void ContentView::fallBack() {
    wait_.stop();
    if (offline_) return;
    offline_ = true;
    if (offlineUrl_.isEmpty()) view_->setHtml(QString::fromUtf8(kNoPage));
    else view_->load(offlineUrl_);
}

}  // namespace kalimo::ui
