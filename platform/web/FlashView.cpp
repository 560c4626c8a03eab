#include "platform/web/FlashView.h"

#include "platform/RegularFile.h"
#include "platform/SwfHeader.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickWindow>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <utility>

#include <unistd.h>

namespace kalimo::web {
namespace fs = std::filesystem;

namespace {

// Marks the messages the page sends back through the console.
const QString kMessagePrefix = QStringLiteral("kalimo-flash:");

// The page that hosts the player. Everything it needs comes from the Ruffle folder; the movie is
// given as a file:// address. The player may not open links or reach the network, and the page
// never navigates away.
QString pageHtml() {
    return QStringLiteral(R"(<!doctype html>
<html><head><meta charset="utf-8">
<style>
html, body { margin: 0; width: 100%; height: 100%; overflow: hidden; background: #000000; }
#stage, #stage > * { width: 100%; height: 100%; display: block; }
</style>
<script>
window.RufflePlayer = window.RufflePlayer || {};
window.RufflePlayer.config = {
  publicPath: document.baseURI, autoplay: "on", unmuteOverlay: "hidden", splashScreen: false,
  preloader: false, contextMenu: "off", letterbox: "on", scale: "showAll", openUrlMode: "deny",
  allowNetworking: "none", allowScriptAccess: false, showSwfDownload: false, logLevel: "error"
};
</script>
<script src="ruffle.js"></script>
</head><body><div id="stage"></div>
<script>
window.kalimo = {
  player: null, background: "#000000", serial: 0,
  ensure() {
    if (!this.player) {
      this.player = window.RufflePlayer.newest().createPlayer();
      document.getElementById("stage").appendChild(this.player);
      this.player.addEventListener("loadedmetadata", () => {
        const m = this.player.ruffle().metadata || {};
        console.log("kalimo-flash:ready " + this.serial + " " + JSON.stringify(
          { frames: m.numFrames || 0, rate: m.frameRate || 0 }));
      });
    }
    return this.player;
  },
  setBackground(color) {
    this.background = color;
    document.body.style.background = color;
  },
  load(url, serial) {
    this.serial = serial;
    const player = this.ensure();
    player.ruffle().load({ url: url, backgroundColor: this.background, autoplay: "on" })
      .catch(e => console.log("kalimo-flash:failed " + serial + " " + e));
  },
  play() { if (this.player) this.player.ruffle().play(); },
  pause() { if (this.player) this.player.ruffle().pause(); }
};
console.log("kalimo-flash:page");
</script>
</body></html>)");
}

QString jsArgs(const QJsonArray& args) {
    QString text = QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact));
    return text.mid(1, text.size() - 2);  // without the brackets
}

QString cssColor(std::uint32_t rgb) {
    return QStringLiteral("#%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// The player does not tell when a movie cannot be read; what is not even a movie fails at once.
bool looksLikeMovie(const fs::path& file) {
    const int fd = platform::openRegularFile(file);
    if (fd < 0) return false;
    char sig[3] = {};
    const bool read = ::read(fd, sig, 3) == 3;
    ::close(fd);
    if (!read) return false;
    return (sig[0] == 'F' || sig[0] == 'C' || sig[0] == 'Z') && sig[1] == 'W' && sig[2] == 'S';
}

QWebEngineProfile* sharedProfile() {
    // Off the record: nothing of the movies is kept on disk. It outlives every view.
    static QWebEngineProfile* profile = new QWebEngineProfile(QCoreApplication::instance());
    return profile;
}

}  // namespace

class FlashPage : public QWebEnginePage {
public:
    FlashPage(FlashView* view, const QUrl& base) : QWebEnginePage(sharedProfile(), view), view_(view), base_(base) {}

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int, const QString&) override {
        if (message.startsWith(kMessagePrefix)) view_->onPlayerMessage(message.mid(kMessagePrefix.size()));
    }
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        // Only the page itself; a click in a movie must not turn the view into a browser.
        return !isMainFrame || url.scheme() == QLatin1String("data") || url == base_ || url.isEmpty();
    }

private:
    FlashView* view_;
    QUrl base_;
};

std::unique_ptr<FlashControl> createFlashView(QWidget* parent) {
    const fs::path dir = findRuffleDirectory();
    if (dir.empty()) return nullptr;
    // The web engine ends the whole process when it runs as root with its sandbox on: a show then
    // goes without Flash rather than not at all.
    if (!webEngineMayRun()) return nullptr;
    // Without a display there is no OpenGL: the views must draw in software.
    static const bool software = [] {
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return true;
    }();
    (void)software;
    return std::make_unique<FlashView>(dir, parent);
}

FlashControlFactory flashViewFactory() {
    return [](QWidget* parent) { return createFlashView(parent); };
}

FlashView::FlashView(const fs::path& ruffleDir, QWidget* parent) : QWebEngineView(parent) {
    QString base = QUrl::fromLocalFile(QString::fromStdString(ruffleDir.string())).toString();
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    const QUrl baseUrl(base);
    page_ = new FlashPage(this, baseUrl);
    setPage(page_);
    QWebEngineSettings* s = page_->settings();
    s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::ShowScrollBars, false);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    setContextMenuPolicy(Qt::NoContextMenu);
    page_->setBackgroundColor(Qt::black);

    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) { onPageLoaded(ok); });
    loadTimeout_.setSingleShot(true);
    connect(&loadTimeout_, &QTimer::timeout, this, [this] { finishLoad(FlashMovieState::Failed); });
    endWatch_.setInterval(50);
    connect(&endWatch_, &QTimer::timeout, this, [this] { checkEnd(); });

    page_->setHtml(pageHtml(), baseUrl);
}

FlashView::~FlashView() {
    // The page goes first: it reports to this view while it is torn down.
    listener_ = nullptr;
    delete page_;
    page_ = nullptr;
}

void FlashView::runScript(const QString& script) {
    if (!page_) return;
    if (pageReady_)
        page_->runJavaScript(script);
    else
        pending_.append(script);
}

void FlashView::onPageLoaded(bool ok) {
    if (pageReady_) return;
    if (!ok) {
        pageFailed_ = true;
        pending_.clear();
        if (state_ == FlashMovieState::Loading) finishLoad(FlashMovieState::Failed);
        return;
    }
    pageReady_ = true;
    const QStringList scripts = std::exchange(pending_, {});
    for (const QString& script : scripts) page_->runJavaScript(script);
}

void FlashView::setBackgroundColor(std::uint32_t rgb) {
    page_->setBackgroundColor(QColor::fromRgb(rgb & 0xFFFFFF));
    runScript(QStringLiteral("kalimo.setBackground(%1);").arg(jsArgs({cssColor(rgb)})));
}

void FlashView::setLoop(bool loop) {
    loop_ = loop;
    checkEnd();
}

void FlashView::loadMovie(int layer, const fs::path& file) {
    if (layer != 0) return;  // one layer only
    ++serial_;
    playedBeforeMs_ = 0;
    running_.invalidate();
    playing_ = true;
    totalFrames_ = 0;
    frameRate_ = 0;
    if (auto header = readSwfHeaderFile(file).header) {
        totalFrames_ = header->frameCount;
        frameRate_ = header->frameRate();
    }
    state_ = FlashMovieState::Loading;
    if (pageFailed_ || !looksLikeMovie(file)) {
        // Reported from the event loop, as a load that failed in the player would be.
        QTimer::singleShot(0, this, [this, serial = serial_] {
            if (serial == serial_) finishLoad(FlashMovieState::Failed);
        });
        return;
    }
    const QString url = QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded);
    runScript(QStringLiteral("kalimo.load(%1);").arg(jsArgs({url, serial_})));
    loadTimeout_.start(loadTimeoutMs_);
}

void FlashView::onPlayerMessage(const QString& message) {
    const QString kind = message.section(QLatin1Char(' '), 0, 0);
    const int serial = message.section(QLatin1Char(' '), 1, 1).toInt();
    if (kind == QLatin1String("page") || serial != serial_ || state_ != FlashMovieState::Loading) return;
    if (kind == QLatin1String("ready")) {
        // A header we could not read (an LZMA movie, say) still plays; take Ruffle's numbers.
        const QJsonObject meta = QJsonDocument::fromJson(message.section(QLatin1Char(' '), 2).toUtf8()).object();
        if (totalFrames_ == 0) totalFrames_ = meta.value(QLatin1String("frames")).toInt();
        if (frameRate_ <= 0) frameRate_ = meta.value(QLatin1String("rate")).toDouble();
        if (playing_)
            running_.start();
        else
            runScript(QStringLiteral("kalimo.pause();"));
        finishLoad(FlashMovieState::Ready);
    } else if (kind == QLatin1String("failed")) {
        finishLoad(FlashMovieState::Failed);
    }
}

void FlashView::finishLoad(FlashMovieState state) {
    if (state_ != FlashMovieState::Loading) return;
    loadTimeout_.stop();
    state_ = state;
    if (state == FlashMovieState::Ready) endWatch_.start();
    if (listener_) listener_(state);
}

qint64 FlashView::playedMs() const {
    return playedBeforeMs_ + (running_.isValid() ? running_.elapsed() : 0);
}

void FlashView::play() {
    if (playing_) return;
    playing_ = true;
    if (state_ == FlashMovieState::Ready) {
        // A movie held on its last frame starts again from its beginning, as Flash does.
        if (!loop_ && totalFrames_ > 0 && currentFrame() >= totalFrames_) playedBeforeMs_ = 0;
        running_.start();
        runScript(QStringLiteral("kalimo.play();"));
    }
}

void FlashView::stop() {
    if (!playing_) return;
    playing_ = false;
    if (running_.isValid()) playedBeforeMs_ += running_.elapsed();
    running_.invalidate();
    if (state_ == FlashMovieState::Ready) runScript(QStringLiteral("kalimo.pause();"));
}

void FlashView::gotoFrame(int) {
    // Ruffle cannot be sent to a frame; see canGotoFrame.
}

int FlashView::currentFrame() const {
    if (totalFrames_ <= 0 || frameRate_ <= 0 || state_ != FlashMovieState::Ready) return 0;
    const auto frames = static_cast<qint64>(std::floor(double(playedMs()) * frameRate_ / 1000.0));
    if (loop_) return static_cast<int>(frames % totalFrames_) + 1;
    return static_cast<int>(std::min<qint64>(frames + 1, totalFrames_));
}

void FlashView::checkEnd() {
    if (loop_ || !playing_ || state_ != FlashMovieState::Ready || totalFrames_ <= 0 || frameRate_ <= 0) return;
    const double lastFrameDueMs = double(totalFrames_) * 1000.0 / frameRate_;
    if (double(playedMs()) >= lastFrameDueMs) stop();
}

}  // namespace kalimo::web
