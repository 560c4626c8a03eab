#include "MainApplication.h"

#include "MainSaver.h"

#include "core/Settings.h"
#include "core/Startup.h"
#include "download/QueueDownload.h"
#include "download/UpdateCheck.h"
#include "launcher/ContentSite.h"
#include "launcher/ShortcutRecord.h"
#include "platform/ExecutablePath.h"
#include "platform/RuntimeFolder.h"
#include "platform/audio/SdlMpg123Audio.h"
#include "platform/qt/ControlServer.h"
#include "platform/session/DesktopIdleSource.h"
#include "platform/web/WebModule.h"
#include "platform/x11/XRandrModes.h"
#include "saver/Mp3Probe.h"
#include "saver/PlayerHolder.h"
#include "saver/SaverPageModel.h"
#include "saver/ShowWorkers.h"
#include "shell/Autostart.h"
#include "app/web/WebModule.h"
#include "ui/ImageConverterDialog.h"
#include "ui/MainTray.h"
#include "ui/MainWindow.h"
#include "ui/OpenNotice.h"
#include "ui/QtTranslations.h"
#include "ui/SaverPage.h"
#include "ui/ShellDialogs.h"
#include "ui/ShowActivity.h"
#include "ui/UpdateDialog.h"

#include <QApplication>
#include <QFileSystemWatcher>
#include <QJsonDocument>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

namespace kalimo {

namespace {

// Exit asked for during a show waits this long for the show to end; after it the event loop ends
// around the show.
constexpr int kShowEndWaitMs = 3000;

// Test hook: KALIMO_TEST_UPDATE_CHECK_DELAY_MS replaces the minute before the update check loads.
int updateCheckDelayMs() {
    const char* v = std::getenv("KALIMO_TEST_UPDATE_CHECK_DELAY_MS");
    const long ms = v && *v ? std::strtol(v, nullptr, 10) : -1;
    return ms >= 0 && ms <= UpdateCheck::kLoadDelayMs ? int(ms) : UpdateCheck::kLoadDelayMs;
}

void notice(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Information, "提示", text, QMessageBox::Ok, parent);
    box.setObjectName("noticeBox");
    box.exec();
}

// The offline pages from the user's data as it is now; the tabs show them when no site answers.
void writeOfflinePagesNow(const AppContext& ctx) {
    std::string error;
    if (!launcher::writeOfflinePages(launcher::offlinePageInput(ctx), launcher::offlinePagesDir(ctx), &error))
        std::fprintf(stderr, "kalimo: offline pages: %s\n", error.c_str());
}

// A click on a page's download element: the download manager gets it (QueueDownload).
void queueFromPage(AppContext& ctx, Process& process, QWidget* parent, const std::string& self, const std::string& pageUrl) {
    const std::optional<std::string> argument = launcher::resolveDownloadAttribute(self, pageUrl);
    if (!argument) {
        notice(parent, QStringLiteral("这个下载项无效，无法下载：\n%1").arg(QString::fromStdString(self)));
        return;
    }
    ConfigStore config(ctx.configFile);
    switch (queueDownload(config, process, *argument)) {
        case QueueResult::Queued: break;
        case QueueResult::BadKind: notice(parent, QStringLiteral("这个下载项的类型无效。")); break;
        case QueueResult::QueueFull: notice(parent, QStringLiteral("下载队列已满，请稍后再试。")); break;
        case QueueResult::WriteFailed: notice(parent, QStringLiteral("无法写入配置文件，下载没有开始。")); break;
    }
}

AutostartEntry autostartEntryFor(const AppContext& ctx) {
    const char* home = std::getenv("KALIMO_HOME");
    return AutostartEntry(autostartFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")), ctx.executablePath,
                          home && *home ? ctx.programDir.string() : std::string());
}

std::filesystem::path toolProgram() { return platform::executablePath().parent_path() / "kalimo-tool"; }

}  // namespace

MainApplication::MainApplication(AppContext& ctx, Process& process, ShowWorkers& workers)
    : ctx_(ctx), process_(process), workers_(workers), checkConfig_(ctx.configFile), pageServices_(ctx) {
    // The settings page's update check and the shows' Flash clips load the web engine, and set up
    // its GL sharing, when first needed (platform/web/WebModule.h): not at the start.
    qt_ = std::make_unique<QApplication>(qtArgc_, qtArgv_);
    QApplication::setApplicationName("Kalimo");
    // Qt's own buttons and file choosers read in Chinese, as the rest of the program.
    ui::installQtTranslations(*qt_);
    QApplication::setQuitOnLastWindowClosed(false);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        ctx_.mainWidth = mainWidthFor(screen->geometry().width());
        ctx_.mainHeight = kMainHeight;
    }

    loadMusicSettings(ctx_, *workers_.music.control);
    {
        // The first opening of "系统管理" builds the drive list.
        ConfigStore config(ctx_.configFile);
        launcher::markFirstStart(config);
    }

    tray_ = std::make_unique<MainTray>(QString::fromStdString(ctx_.applicationName));
    tray_->show();

    // Page 1, the screensaver page, works on this model.
    SaverPageSetup pageSetup = saverPageSetupFor(ctx_, workers_.music.control);
    {
        platform::XRandrModeSource xrandr;
        pageSetup.modes = xrandr.modes();
        if (pageSetup.modes.empty())
            if (QScreen* screen = QGuiApplication::primaryScreen())
                pageSetup.modes.push_back({screen->size().width(), screen->size().height()});
    }
    pageModel_ = std::make_unique<SaverPageModel>(pageSetup);
    pageModel_->open();
    flashPlayer_ = !web::findRuffleDirectory().empty();
    if (!flashPlayer_) pageModel_->setFlashAdvice(web::missingFlashPlayerAdvice());

    window_ = std::make_unique<MainWindow>(windowSetup());
    flashProbes_ = std::make_unique<QObject>();
    watchDownloadFolders();
    makeSaver();
    connectTrayAndWindow();
    listenOnControlSocket();
}

MainApplication::~MainApplication() {
    // A probe still running is ended without its answer: the page it answers goes next.
    endFlashProbes();
}

int MainApplication::run() {
    window_->open();
    return qt_->exec();
}

MainWindowSetup MainApplication::windowSetup() {
    MainWindowSetup setup;
    setup.context = &ctx_;
    setup.process = &process_;
    setup.trayAvailable = [this] { return tray_->available(); };
    setup.autostart = [this] { return autostartEntryFor(ctx_); };
    setup.lockSession = []() -> std::unique_ptr<IdleSource> { return platform::makeLockSession(); };
    setup.saverPage = [this](QWidget* parent) { return makeSaverPage(parent); };
    setup.saverPageState = [this] {
        if (!saverPage_) return QJsonObject();
        QJsonObject page = saverPage_->describe();
        page["updateCheck"] = QString::fromStdString(updateCheckState_);
        return page;
    };
    const std::filesystem::path tool = toolProgram();
    setup.otherPage = [this, tool](int page, QWidget* parent) {
        return makeMainPage(page, parent, ctx_, process_, pageServices_, tool);
    };
    setup.idleWatchState = [this] {
        QJsonObject out;
        if (!saver_) return out;
        const SaverRuntimeState s = saver_->stateValues();
        out.insert("idleMs", qint64(s.idleMs));
        out.insert("nextLaunchInMs", qint64(s.nextLaunchInMs));
        out.insert("sessionLocked", s.sessionLocked);
        out.insert("inhibited", s.inhibited);
        out.insert("showRunning", s.showRunning);
        out.insert("sessionTellsIdle", s.sessionTellsIdle);
        out.insert("launches", s.launches);
        out.insert("lastLaunchToCoversMs", qint64(s.lastLaunchToCoversMs));
        out.insert("lastLaunchToWindowsMs", qint64(s.lastLaunchToWindowsMs));
        out.insert("lastCoveredScreens", s.lastCoveredScreens);
        out.insert("lastShownScreens", s.lastShownScreens);
        out.insert("lastReason", QString::fromStdString(s.lastReason));
        return out;
    };
    // The tabs' web pages: the content site's, or the offline copies (written at start from the data).
    setup.offlineUrl = [this](const std::string& name) {
        return launcher::offlinePageUrl(launcher::offlinePagesDir(ctx_), name);
    };
    setup.pageAction = [this](const std::string& url) { runAction(url); };
    setup.open = [this](const std::string& target) { return process_.openUrl(target); };
    setup.contentView = [this](QWidget* parent) -> ui::ContentPanel* {
        if (!web::webEngineMayRun()) return nullptr;
        const webmodule::Table* web = webmodule::table();
        if (!web || !web->createContentView) return nullptr;
        ui::ContentPanel::Hooks hooks;
        hooks.download = [this, parent](const std::string& self, const std::string& pageUrl) {
            queueFromPage(ctx_, process_, parent->window(), self, pageUrl);
        };
        hooks.action = [this](const std::string& url) { runAction(url); };
        hooks.openExternal = [this, parent](const std::string& url) {
            ui::openOrTell(parent->window(), url, [this](const std::string& t) { return process_.openUrl(t); });
        };
        return web->createContentView(parent, std::move(hooks));
    };
    return setup;
}

QWidget* MainApplication::makeSaverPage(QWidget* parent) {
    SaverPageServices services;
    if (flashPlayer_)
        services.probeFlash = [this](std::function<void(bool)> done) { probeFlashInChild(std::move(done)); };
    // "预 览" posts message 38365: the idle watch's launch starts the show.
    services.startShow = [this](const PreviewResult&) {
        if (window_) emit window_->launchSaverRequested();
    };
    // The test keys (TEST_FUNCTION_FLAG): the web windows at the vendor's pages, a tool window,
    // the music device closed or its worker replaced.
    services.testAction = [this, parent](TestAction action) {
        const std::string home = ui::homeAddress(ctx_);
        switch (action) {
            case TestAction::WebApps:
                process_.startSelf(" ,-AppManage 网络应用," + launcher::pageAddressFor(ctx_, "Navigate.htm") + ",0,0,800,600");
                break;
            case TestAction::WebInfo: process_.startSelf(" ,-WebInfo " + home + ",400,300,1,0"); break;
            case TestAction::ToolWindow: {
                ui::ImageConverterDialog dialog(parent->window(), true);
                dialog.exec();
                break;
            }
            case TestAction::CloseAudio: workers_.music.control->request(MusicCommand::Stop); break;
            case TestAction::RestartMusic:
                if (workers_.startMusicWorker(&platform::makeSystemAudio))
                    workers_.music.control->request(MusicCommand::Next);
                break;
            case TestAction::None: break;
        }
    };
    saverPage_ = new SaverPage(*pageModel_, std::move(services), parent);
    // The update check's hidden browser sits on the page and loads a minute after the start; the
    // web engine comes with it, not with the program.
    QTimer::singleShot(updateCheckDelayMs(), saverPage_, [this] { loadUpdateCheck(); });
    return saverPage_;
}

// An engine that cannot start leaves the check out and says so on the page; the program goes on.
void MainApplication::loadUpdateCheck() {
    if (!saverPage_) return;
    const webmodule::Table* web = webmodule::table();
    if (!web) {
        updateCheckState_ = "no web engine";
        saverPage_->showWebNotice("网页组件无法启动，版本检查和网页内容不可用（" + webmodule::problem() + "）");
        return;
    }
    updateCheckState_ = "loading";
    ui::UpdateCheckPanel::Hooks check;
    check.checked = [this](bool recognised, const QStringList&) {
        updateCheckState_ = recognised ? "recognised" : "loaded";
    };
    check.saverRunning = [this] { return ctx_.saverRunning.load(); };
    check.showHiddenFeatures = [this] {
        pageModel_->setChannelButtonShown(true);
        if (saverPage_) saverPage_->refresh();
        if (window_) window_->showHiddenTabs();
    };
    // Both of the dialog's buttons end the program.
    check.updateRequired = [this](QWidget* window) {
        ui::UpdateDialog dialog(
            ui::homeAddress(ctx_),
            [](const std::string& url) { ui::openOrTell(nullptr, url, ui::openWithDesktop); },
            [this] {
                if (window_) window_->hide();
            },
            window);
        dialog.exec();
        if (window_) emit window_->exitRequested();
    };
    web->createUpdateCheck(ctx_, checkConfig_, process_, saverPage_, std::move(check))->loadNow();
}

// A finished download shows where it belongs without a restart: the screensaver page's file list,
// and the offline pages (albums, templates, themes, wallpapers). The album maker and the theme
// maker read their folders each time they open.
void MainApplication::watchDownloadFolders() {
    MainWindow* window = window_.get();
    auto* watcher = new QFileSystemWatcher(window);
    for (const auto& dir : {ctx_.albumDir, ctx_.albumTemplateDir, ctx_.themeDir, ctx_.wallpaperDir, ctx_.flashDir})
        if (!dir.empty()) watcher->addPath(QString::fromStdString(dir.string()));
    auto* settle = new QTimer(window);
    settle->setSingleShot(true);
    settle->setInterval(500);  // a download writes a temporary first, then renames it
    QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, settle, qOverload<>(&QTimer::start));
    QObject::connect(settle, &QTimer::timeout, window, [this, window] {
        pageModel_->refillFileList();
        if (saverPage_) saverPage_->refresh();
        writeOfflinePagesNow(ctx_);
        window->reloadOfflinePages();
    });
}

// The idle watch and the screensaver launch.
void MainApplication::makeSaver() {
    MainSaverHooks hooks;
    hooks.process = &process_;
    if (flashPlayer_) hooks.makeControl = webmodule::flashViewFactory();
    hooks.flashState = [this] { return pageModel_->flashState(); };
    hooks.saveSettings = [this] { pageModel_->saveAndValidate(); };
    hooks.fileList = [this](int type) {
        if (type == pageModel_->type()) {
            pageModel_->refillFileList();
            return SaverFileList{pageModel_->fileItems(), pageModel_->fileIndex()};
        }
        const Settings settings(ctx_.configFile);
        if (type == kSaverFlash) return folderFileList(ctx_.flashDir, ".swf", settings.lastFlash());
        return folderFileList(ctx_.albumDir, ".sc_", settings.lastAlbum());
    };
    hooks.idleNotice = [this](const std::string& text) {
        if (saverPage_) saverPage_->showIdleNotice(text);
    };
    hooks.showStateChanged = [this](bool running) {
        tray_->setShowRunning(running);
        ui::ShowActivity::instance().setRunning(running);
        if (saverPage_) {
            if (running) saverPage_->pageTimer().stop();
            else saverPage_->pageTimer().start();
        }
        // Exit asked for during the show: once the launch is over.
        if (!running && exitAfterShow_) QTimer::singleShot(0, window_.get(), [this] { exitProgram(); });
    };
    saver_ = std::make_unique<MainSaver>(ctx_, workers_, std::move(hooks));
}

void MainApplication::previewAlbum(const std::filesystem::path& album) {
    // As if chosen on the screensaver page, then its "预 览".
    pageModel_->pressType(kSaverAlbum);
    pageModel_->refillFileList();
    const std::string name = album.stem().string();
    const auto& items = pageModel_->fileItems();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i] == name) pageModel_->chooseFile(int(i));
    if (saverPage_) {
        saverPage_->refresh();
        saverPage_->preview();
    }
}

void MainApplication::runAction(const std::string& url) {
    const auto action = launcher::parsePageAction(url, launcher::pageActionScope(ctx_));
    if (!action) {
        notice(window_.get(), QStringLiteral("无法执行页面上的这个操作：\n%1").arg(QString::fromStdString(url)));
        return;
    }
    runPageAction(*action, window_.get(), ctx_, process_, pageServices_,
                  [this](const std::filesystem::path& album) { previewAlbum(album); });
}

void MainApplication::connectTrayAndWindow() {
    MainWindow* window = window_.get();
    MainTray* tray = tray_.get();
    // Nothing starts once Exit is under way.
    auto launchSaver = [this] {
        if (!ending_) saver_->launch();
    };
    auto lockWorkstation = [this] { saver_->lock(); };
    QObject::connect(tray, &MainTray::leftClicked, window, [window] { window->rules().trayClicked(); });
    QObject::connect(tray, &MainTray::menuOpening, window, [window] { window->rules().trayMenuOpening(); });
    QObject::connect(tray, &MainTray::restoreChosen, window, [window] { window->bringUp(); });
    QObject::connect(tray, &MainTray::aboutChosen, window, [window] { window->openAboutWindow(); });
    QObject::connect(tray, &MainTray::exitChosen, window, [this] { requestExit(); });
    QObject::connect(tray, &MainTray::lockChosen, window, lockWorkstation);
    QObject::connect(tray, &MainTray::previewChosen, window, launchSaver);
    QObject::connect(window, &MainWindow::exitRequested, window, [this] { requestExit(); });
    QObject::connect(window, &MainWindow::launchSaverRequested, window, launchSaver);
    QObject::connect(window, &MainWindow::idleTickDue, window, [this] {
        if (!ending_) saver_->tick();
    });
    QObject::connect(window, &MainWindow::deleteTemporaryFilesRequested, window, [this] { deleteTemporaryFiles(ctx_); });

    // The start timer: whether this system plays MP3 at all, then the idle watch.
    QObject::connect(window, &MainWindow::startChecksDue, window, [this, window] {
        auto audio = platform::makeSystemAudio();
        Mp3ProbeResult probe = runMp3Probe(ctx_.programDir, *audio, *workers_.music.control);
        // Settings that cannot be read are defaults this time: the user hears it before anything else.
        if (std::string problem = settingsFileProblem(ctx_.configFile); !problem.empty())
            probe.messages.insert(probe.messages.begin(), std::move(problem));
        for (const std::string& message : probe.messages) {
            QMessageBox box(QMessageBox::Warning, "提示", QString::fromStdString(message), QMessageBox::Ok, window);
            box.setObjectName("noticeBox");
            box.exec();
        }
        saver_->start();
    });
    // The music worker is replaced when it hangs in the audio device.
    auto* watchdog = new QTimer(window);
    watchdog->setTimerType(Qt::CoarseTimer);
    QObject::connect(watchdog, &QTimer::timeout, [this] {
        if (workers_.music.musicWorker) workers_.music.musicWorker->watchdogTick();
    });
    watchdog->start(500);
}

std::string MainApplication::answerControl(ControlWord word) {
    MainWindow* window = window_.get();
    switch (word) {
        case ControlWord::Show: window->bringUp(); break;
        case ControlWord::Launch:
            QTimer::singleShot(0, window, [this] {
                if (!ending_) saver_->launch();
            });
            break;
        case ControlWord::Preview:
            // The page's "预 览": its checks and messages first, then the launch.
            QTimer::singleShot(0, window, [this] {
                if (ending_) return;
                if (saverPage_) saverPage_->preview();
                else saver_->launch();
            });
            break;
        case ControlWord::State:
            return QJsonDocument(window->describeState()).toJson(QJsonDocument::Compact).toStdString() + "\n";
        case ControlWord::Exit: QTimer::singleShot(0, window, [this] { requestExit(); }); break;
    }
    return "ok\n";
}

void MainApplication::listenOnControlSocket() {
    control_ = std::make_unique<platform::ControlServer>([this](ControlWord word) { return answerControl(word); });
    const auto runtimeDir = platform::runtimeFolder();
    const auto socket = controlSocketPath(ctx_.programDir, runtimeDir.c_str(), ::getuid());
    const bool fallback = runtimeDir == platform::privateRuntimeFolder(::getuid());
    const std::string problem = control_->listen(socket, fallback);
    if (!problem.empty()) std::fprintf(stderr, "kalimo: control socket: %s\n", problem.c_str());
}

// The Flash probe runs as `kalimo-tool flash probe` beside this program: the web engine it starts
// would hold the window for most of a second at start and keep its threads and memory in a program
// that mostly waits in the tray. A show with Flash starts the engine here when it needs it.
void MainApplication::probeFlashInChild(std::function<void(bool)> done, int timeoutMs) {
    auto* child = new QProcess(flashProbes_.get());
    auto answer = std::make_shared<std::function<void(bool)>>(std::move(done));
    auto finish = [child, answer](bool available) {
        if (!*answer) return;
        auto call = std::move(*answer);
        *answer = nullptr;
        child->deleteLater();
        call(available);
    };
    QObject::connect(child, &QProcess::finished, child, [finish](int code, QProcess::ExitStatus status) {
        finish(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(child, &QProcess::errorOccurred, child, [finish](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) finish(false);
    });
    // A probe that never answers counts as no player.
    QTimer::singleShot(timeoutMs, child, [child, finish] {
        child->kill();
        child->waitForFinished(1000);
        finish(false);
    });
    child->setStandardOutputFile(QProcess::nullDevice());
    child->setStandardErrorFile(QProcess::nullDevice());
    child->start(QString::fromStdString(toolProgram().string()), {"flash", "probe"});
}

void MainApplication::endFlashProbes() {
    if (!flashProbes_) return;
    for (QProcess* child : flashProbes_->findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        child->disconnect();
        if (child->state() == QProcess::NotRunning) continue;
        child->kill();
        child->waitForFinished(1000);
    }
    flashProbes_.reset();
}

void MainApplication::requestExit() {
    if (ending_ || exitAfterShow_) return;
    if (saver_ && saver_->showRunning()) {
        exitAfterShow_ = true;
        saver_->endShow();
        QTimer::singleShot(kShowEndWaitMs, window_.get(), [this] { exitProgram(); });
        return;
    }
    exitProgram();
}

// The page saves every 30 s; a change made since then would be lost.
void MainApplication::saveSettingsAtExit() {
    const PageMessage failed = pageModel_->saveAtExit();
    if (failed.text.empty()) return;
    std::string line = failed.text;
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::fprintf(stderr, "kalimo: %s\n", line.c_str());
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kMessageCaption), QString::fromStdString(failed.text),
                    QMessageBox::Ok);
    box.setObjectName("saveFailedBox");
    box.exec();
}

void MainApplication::exitProgram() {
    // A second Exit while the failed save is being said goes on from here without waiting for it.
    if (!std::exchange(settingsSavedAtExit_, true)) saveSettingsAtExit();
    if (std::exchange(ending_, true)) return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    window_->hide();
    tray_->remove();
    control_->close();
    QCoreApplication::processEvents();
    ctx_.quitFlag = 1;
    ConfigStore(ctx_.configFile).writeString(kDownloadSection, "FLAG", "9");
    workers_.stop();
    std::this_thread::sleep_until(until);
    // Every event loop ends, a dialog's too; run() returns.
    QCoreApplication::exit(0);
}

}  // namespace kalimo
