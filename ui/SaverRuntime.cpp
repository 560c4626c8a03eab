#include "ui/SaverRuntime.h"

#include "core/ConfigStore.h"
#include "core/Settings.h"
#include "platform/FileLock.h"
#include "saver/LockChain.h"
#include "ui/PlayerWindow.h"
#include "ui/SaverShow.h"
#include "saver/ScreenChange.h"
#include "ui/ScreenCovers.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QRandomGenerator>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace kalimo {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNeedsX11Message = "屏保无法自动启动: 需要X11会话 (本会话不提供空闲时间)";

std::optional<int> iniInt(const IniDocument& doc, const char* key) {
    const auto v = doc.get(kConfigSection, key);
    if (!v || v->empty()) return std::nullopt;
    char* end = nullptr;
    const long n = std::strtol(v->c_str(), &end, 10);
    if (end == v->c_str()) return std::nullopt;
    return int(n);
}

}  // namespace

SaverFileList folderFileList(const fs::path& folder, const std::string& extension, const std::string& storedChoice) {
    SaverFileList list;
    list.entries = {kNoFileEntry, kRandomFileEntry};
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string ext = it->path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (ext == extension) names.push_back(it->path().stem().string());
    }
    std::sort(names.begin(), names.end());
    list.entries.insert(list.entries.end(), names.begin(), names.end());
    list.current = 0;
    for (std::size_t i = 1; i < list.entries.size(); ++i)
        if (list.entries[i] == storedChoice) list.current = int(i);
    return list;
}

SaverRuntime::SaverRuntime(SaverRuntimeOptions options)
    : options_(std::move(options)), watch_(options_.clock ? options_.clock->nowMs() : steadyClock().nowMs(), options_.idleTimes),
      launcher_(*this) {
    tickTimer_.setInterval(int(options_.idleTimes.tickMs));
    tickTimer_.callOnTimeout(this, [this] { tick(); });
}

SaverRuntime::~SaverRuntime() = default;

std::int64_t SaverRuntime::nowMs() const { return options_.clock ? options_.clock->nowMs() : steadyClock().nowMs(); }

void SaverRuntime::start() {
    watch_.activity(nowMs());
    if (options_.tickedByHost) return;
    QTimer::singleShot(60, this, [this] {
        tick();
        tickTimer_.start();
    });
}

void SaverRuntime::tick() {
    AppContext& ctx = *options_.context;
    IdleSource& session = *options_.session;
    const std::int64_t now = nowMs();
    const IniDocument config = ConfigStore(ctx.configFile).load();

    IdleObservation in;
    in.nowMs = now;
    if (const auto beat = iniInt(config, "AppFlatRunFlag"); beat && *beat != 0) in.channelBeat = std::int32_t(*beat);
    in.channelExited = iniInt(config, "AppFlatExitStatus").value_or(0) == 9;
    in.cursor = session.cursor();
    in.sessionIdleMs = session.sessionIdleMs();
    const std::optional<bool> locked = session.sessionLocked();
    in.sessionLocked = locked.value_or(false);
    in.inhibited = session.inhibited();
    in.fullScreenInFront = iniInt(config, "QUIET_FULLSCREEN").value_or(1) != 0 && session.fullScreenInFront();
    if (session.takeReportedActivity()) watch_.input(now);
    in.saverRunning = ctx.saverRunning.load() || launcher_.running();
    in.launchUnderWay = launcher_.busy() || launchPending_;
    const int wait = iniInt(config, "W_TIME").value_or(3);
    in.waitTimeIndex = wait < 0 || wait > 60 ? 3 : wait;
    in.stopMusicOnExit = iniInt(config, "EXIT_MUSIC_CLOSE").value_or(0) == 1;

    if (!in.cursor && !in.sessionIdleMs && !warnedNoIdle_) {
        warnedNoIdle_ = true;
        std::fprintf(stderr, "kalimo: %s\n", kNeedsX11Message);
        if (options_.idleNotice) options_.idleNotice(kNeedsX11Message);
    }
    last_.sessionTellsIdle = in.cursor || in.sessionIdleMs;
    last_.sessionLocked = in.sessionLocked;
    last_.inhibited = in.inhibited;

    const IdleActions acts = watch_.tick(in);
    if (acts.stopMusic && options_.music) options_.music->request(MusicCommand::Stop);
    if (acts.clearChannelExit) ConfigStore(ctx.configFile).deleteKey(kConfigSection, "AppFlatExitStatus");
    if (acts.suppressPlatformSaver) session.suppressPlatformSaver();
    if (acts.resetPlatformSaver) session.resetPlatformSaver();
    if (acts.launch && !last_.sessionTellsIdle) {
        // Without any sign of the user the watch would launch over someone who is typing.
        watch_.retryLaunch(acts);
        watch_.activity(now);
    } else if (acts.launch) {
        launchPending_ = true;
        pendingActions_ = acts;
        QTimer::singleShot(10, this, [this] { runLaunch(true); });
    } else if (in.cursor && !in.saverRunning) {
        checkScreen(now);
    }
}

void SaverRuntime::checkScreen(std::int64_t now) {
    if (!screenCheckDue(now, watch_.state().idleSince, lastScreenCheck_, false)) return;
    lastScreenCheck_ = now;
    const QList<QScreen*> screens = QGuiApplication::screens();
    // Our own visible windows (the main window's labels change every second while music plays).
    std::vector<QRect> own;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) own.push_back(w->frameGeometry());
    bool changed = snapshots_.size() != std::size_t(screens.size());
    std::vector<QImage> grabs;
    for (int i = 0; i < screens.size(); ++i) {
        QScreen* s = screens[i];
        QImage grab = s->grabWindow(0).toImage();
        if (grab.isNull()) continue;
        const qreal ratio = grab.width() / std::max(1.0, qreal(s->geometry().width()));
        std::vector<ScreenRect> ignore;
        for (const QRect& r : own) {
            const QRect local = r.intersected(s->geometry()).translated(-s->geometry().topLeft());
            if (!local.isEmpty())
                ignore.push_back({int(local.x() * ratio), int(local.y() * ratio), int(local.width() * ratio) + 1,
                                  int(local.height() * ratio) + 1});
        }
        if (!changed && std::size_t(i) < snapshots_.size()) {
            const QImage& old = snapshots_[std::size_t(i)];
            const PixelView a{old.constBits(), old.width(), old.height(), int(old.bytesPerLine()), old.depth() / 8};
            const PixelView b{grab.constBits(), grab.width(), grab.height(), int(grab.bytesPerLine()), grab.depth() / 8};
            changed = desktopChanged(a, b, ignore);
        }
        grabs.push_back(std::move(grab));
    }
    const bool first = snapshots_.empty();
    if (Settings(options_.context->configFile).testFunctions() && !grabs.empty()) {
        const fs::path dir = options_.context->programDir;
        grabs.front().save(QString::fromStdString((dir / (first ? "Desktop_1.bmp" : "Desktop_2.bmp")).string()), "BMP");
        if (!first && changed) grabs.front().save(QString::fromStdString((dir / "Desktop_3.bmp").string()), "BMP");
    }
    if (first || changed) snapshots_ = std::move(grabs);
    if (!first && changed) watch_.activity(now);
}

void SaverRuntime::requestLaunch() {
    if (launcher_.busy() || launchPending_) return;
    launchPending_ = true;
    QTimer::singleShot(10, this, [this] { runLaunch(false); });
}

void SaverRuntime::runLaunch(bool fromIdle) {
    launchStartedMs_ = nowMs();
    const LaunchOutcome out = launcher_.launch();
    launchPending_ = false;
    endRequested_ = false;
    switch (out.decision.action) {
        case LaunchAction::Ignore: return;
        case LaunchAction::Retry:
            if (fromIdle) watch_.retryLaunch(pendingActions_);
            return;
        default: break;
    }
    ++last_.launches;
    if (!out.shown && !out.channel) last_.lastReason = out.decision.reason;
    // A user who stays away gets the next launch a full wait after this one ended.
    watch_.activity(nowMs());
}

void SaverRuntime::endShow() {
    if (endShow_) endShow_();
    else if (launcher_.busy()) endRequested_ = true;
}

bool SaverRuntime::lockWorkstationNow() {
    if (launcher_.busy()) return false;
    watch_.input(nowMs());
    return launcher_.lockNow();
}

SaverRuntimeState SaverRuntime::state() {
    SaverRuntimeState s = last_;
    const std::int64_t now = nowMs();
    const int wait = Settings(options_.context->configFile).waitTimeIndex();
    s.idleMs = now - watch_.state().idleSince;
    s.nextLaunchInMs = std::max<std::int64_t>(0, watch_.nextLaunchMs(wait) - now);
    s.showRunning = launcher_.busy();
    return s;
}

std::string SaverRuntime::stateText() {
    const SaverRuntimeState s = state();
    std::ostringstream out;
    out << "idleSince: " << s.idleMs << " ms ago\n"
        << "session locked: " << (s.sessionLocked ? "yes" : "no") << "\n"
        << "inhibited: " << (s.inhibited ? "yes" : "no") << "\n"
        << "show running: " << (s.showRunning ? "yes" : "no") << "\n"
        << "next launch in: " << s.nextLaunchInMs << " ms\n"
        << "launches: " << s.launches << "\n";
    if (s.lastLaunchToCoversMs >= 0)
        out << "last launch to covers: " << s.lastLaunchToCoversMs << " ms on " << s.lastCoveredScreens
            << " screen(s)\n";
    if (s.lastLaunchToWindowsMs >= 0)
        out << "last launch to windows: " << s.lastLaunchToWindowsMs << " ms, show on " << s.lastShownScreens
            << " screen(s)\n";
    if (!s.lastReason.empty()) out << "last launch: " << s.lastReason << "\n";
    if (!s.sessionTellsIdle) out << "note: " << kNeedsX11Message << "\n";
    return out.str();
}

// --- LaunchHost ---

void SaverRuntime::saveSettings() {
    if (options_.saveSettings) options_.saveSettings();
}

int SaverRuntime::saverType() { return Settings(options_.context->configFile).lastSaverType(); }

bool SaverRuntime::lockOnResume() { return Settings(options_.context->configFile).lockOnResume(); }

SaverFileList SaverRuntime::fileList() {
    const int type = saverType();
    if (options_.fileList) return options_.fileList(type);
    const Settings settings(options_.context->configFile);
    if (type == kSaverFlash) return folderFileList(options_.context->flashDir, ".swf", settings.lastFlash());
    return folderFileList(options_.context->albumDir, ".sc_", settings.lastAlbum());
}

FlashState SaverRuntime::flashState() {
    if (options_.flashState) return options_.flashState();
    return options_.makeControl ? FlashState::Available : FlashState::Missing;
}

bool SaverRuntime::sessionLocked() { return options_.session->sessionLocked().value_or(false); }

std::uint32_t SaverRuntime::randomNumber() { return QRandomGenerator::global()->generate(); }

bool SaverRuntime::fileExists(const fs::path& file) {
    std::error_code ec;
    return fs::is_regular_file(file, ec);
}

fs::path SaverRuntime::albumDir() { return options_.context->albumDir; }

fs::path SaverRuntime::flashDir() { return options_.context->flashDir; }

void SaverRuntime::startShowMusic() {
    MusicControl* music = options_.music.get();
    if (!music) return;
    const bool on = Settings(options_.context->configFile).backgroundMusic();
    switch (musicForShow(on, music->state.load() == MusicCommand::Playing)) {
        case ShowMusic::Stop: music->request(MusicCommand::Stop); break;
        case ShowMusic::Start: music->request(MusicCommand::Start); break;
        case ShowMusic::Nothing: break;
    }
}

bool SaverRuntime::startChannel() { return options_.process->startSelf(" ,-AppFlat").has_value(); }

std::unique_ptr<ArmedLockGuard> SaverRuntime::armLockGuard() {
    return options_.armLockGuard ? options_.armLockGuard(*options_.process) : nullptr;
}

void SaverRuntime::runShow(LaunchAction kind, const fs::path& file, const std::function<void()>& closed) {
    AppContext& ctx = *options_.context;
    IdleSource& session = *options_.session;
    session.beginShowInhibit();
    session.resetPlatformSaver();
    if (options_.showStateChanged) options_.showStateChanged(true);

    QScreen* primary = QGuiApplication::primaryScreen();
    const QSize size = primary ? primary->geometry().size() : QSize(1024, 768);
    ShowOptions show;
    show.context = &ctx;
    show.holder = options_.holder;
    show.showSession = options_.showSession;
    show.music = options_.music;
    show.file = file;
    show.outputWidth = options_.outputWidth > 0 ? options_.outputWidth : std::max(640, size.width());
    show.outputHeight = options_.outputHeight > 0 ? options_.outputHeight : std::max(480, size.height());
    show.makeControl = options_.makeControl;
    show.makeDisplay = options_.makeDisplay;
    show.syntheticClick = options_.syntheticClick;
    show.endAfterMs = options_.endShowAfterMs;
    show.onClosed = [&] {
        endShow_ = nullptr;
        closed();
    };

    // Every screen goes black at once, before the album is loaded; the show's window comes over
    // the cover of its own screen. A key or click on a cover ends the show, even before its window
    // is up.
    auto ended = [this] { endShow(); };
    auto covers = std::make_unique<ScreenCovers>(nullptr, ended);
    for (QWidget* w : covers->windows()) w->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    last_.lastLaunchToCoversMs = nowMs() - launchStartedMs_;
    last_.lastCoveredScreens = covers->count();

    // Once the show's window is up: the keyboard and mouse grabbed so that the user's first key
    // ends the show instead of reaching the program underneath.
    auto windowUp = [&](QWidget* window, std::vector<QScreen*> shown) {
        QTimer::singleShot(0, window, [this, window, shown, &covers] {
            for (QScreen* s : shown) covers->uncover(s);
            covers->setCoverNewScreens(shown.size() < 2);
            last_.lastShownScreens = int(shown.size());
            window->grabKeyboard();
            window->grabMouse();
            last_.lastLaunchToWindowsMs = nowMs() - launchStartedMs_;
            std::fprintf(stderr,
                         "kalimo: %d screen(s) covered %lld ms after the launch decision, show window up after %lld ms, "
                         "seen on %d screen(s)\n",
                         last_.lastCoveredScreens, static_cast<long long>(last_.lastLaunchToCoversMs),
                         static_cast<long long>(last_.lastLaunchToWindowsMs), last_.lastShownScreens);
            if (endRequested_ && endShow_) endShow_();
        });
    };

    if (kind == LaunchAction::Album) {
        show.onWindow = [&, windowUp](PlayerWindow& window) {
            endShow_ = [&window] { window.run().end(); };
            windowUp(&window, window.shownScreens());
        };
        runAlbumShow(show);
    } else {
        // The Flash window is modal: find it once it is up.
        QTimer finder;
        finder.callOnTimeout([&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || endShow_) return;
            endShow_ = [modal] { modal->close(); };
            windowUp(modal, {modal->screen()});
            finder.stop();
        });
        finder.start(5);
        const ShowReport report = runFlashShow(show);
        if (!report.shown) closed();
    }
    endShow_ = nullptr;
    covers.reset();
    session.endShowInhibit();
    if (options_.showStateChanged) options_.showStateChanged(false);
}

bool SaverRuntime::lock() {
    LockOptions lock;
    lock.lockCommand = ConfigStore(options_.context->configFile).readString(kConfigSection, "LOCK_COMMAND", {}, 4096);
    Clock& clock = options_.clock ? *options_.clock : steadyClock();
    const LockResult r = lockWorkstation(*options_.session, clock, lock);
    if (r.locked) std::fprintf(stderr, "kalimo: locked with %s\n", r.method.c_str());
    return r.locked;
}

void SaverRuntime::lockFailed() {
    if (options_.showMessage) {
        options_.showMessage(kLockFailedMessage);
        return;
    }
    std::fprintf(stderr, "kalimo: %s\n", kLockFailedMessage);
    QMessageBox box(QMessageBox::Information, "提示", QString::fromUtf8(kLockFailedMessage));
    box.setObjectName("lockFailedMessage");
    box.exec();
}

}  // namespace kalimo
