// The main role's window: the QApplication, the main window with its tray icon, the control
// socket, the music set-up, and Exit.
#include "Roles.h"

#include "MainPages.h"
#include "MainSaver.h"

#include "core/Settings.h"
#include "core/Startup.h"
#include "download/QueueDownload.h"
#include "download/UpdateCheck.h"
#include "launcher/ContentSite.h"
#include "launcher/ShortcutRecord.h"
#include "platform/ExecutablePath.h"
#include "platform/ControlClient.h"
#include "platform/RuntimeFolder.h"
#include "platform/session/DesktopIdleSource.h"
#include "platform/audio/SdlMpg123Audio.h"
#include "platform/qt/ControlServer.h"
#include "platform/web/WebModule.h"
#include "platform/x11/XRandrModes.h"
#include "saver/PlayerHolder.h"
#include "saver/SaverPageModel.h"
#include "saver/Mp3Probe.h"
#include "saver/ShowWorkers.h"
#include "ui/SaverShow.h"
#include "platform/qt/QtDisplay.h"
#include "shell/Autostart.h"
#include "shell/ControlProtocol.h"
#include "ui/MainTray.h"
#include "ui/MainWindow.h"
#include "ui/SaverPage.h"
#include "ui/ImageConverterDialog.h"
#include "ui/ShowActivity.h"
#include "ui/UpdateDialog.h"
#include "app/web/WebModule.h"
#include "ui/ShellDialogs.h"
#include "ui/QtTranslations.h"
#include "ui/OpenNotice.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileSystemWatcher>
#include <QJsonDocument>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <utility>

namespace kalimo {

namespace {

// The control socket of this process; it goes before the process ends.
platform::ControlServer* controlServer = nullptr;

// Where the update check stands, for scripts: "" (not due yet), "loading", "loaded" or
// "recognised" after a completed load, "no web engine".
std::string updateCheckState;

// Test hook: KALIMO_TEST_UPDATE_CHECK_DELAY_MS replaces the minute before the update check loads.
int updateCheckDelayMs() {
    const char* v = std::getenv("KALIMO_TEST_UPDATE_CHECK_DELAY_MS");
    const long ms = v && *v ? std::strtol(v, nullptr, 10) : -1;
    return ms >= 0 && ms <= UpdateCheck::kLoadDelayMs ? int(ms) : UpdateCheck::kLoadDelayMs;
}

// The Flash probe runs as `kalimo-tool flash probe` beside this program: the web engine it starts
// would hold the window for most of a second at start and keep its threads and memory in a program
// that mostly waits in the tray. A show with Flash starts the engine here when it needs it.
void probeFlashInChild(const std::filesystem::path& tool, std::function<void(bool)> done, int timeoutMs = 90000) {
    // Owned by the application, so that a program ending before the answer ends the probe too.
    auto* child = new QProcess(QCoreApplication::instance());
    auto answer = std::make_shared<std::function<void(bool)>>(std::move(done));
    auto finish = [child, answer](bool available) {
        if (!*answer) return;
        auto call = std::move(*answer);
        *answer = nullptr;
        child->deleteLater();
        call(available);
    };
    QObject::connect(child, &QProcess::finished, child, [child, finish](int code, QProcess::ExitStatus status) {
        finish(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(child, &QProcess::errorOccurred, child, [child, finish](QProcess::ProcessError error) {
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
    child->start(QString::fromStdString(tool.string()), {"flash", "probe"});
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

// The screensaver page's settings, saved at Exit: the page saves every 30 s, and a change made
// since then would be lost. Set once the page's model exists.
std::function<void()> saveSettingsAtExit;

// Exit: the screensaver page's settings are saved (a failure is said), the window goes, the icon
// goes, a running download manager is told (FLAG = 9), the workers are stopped and joined, and
// 300 ms after the start of it the process ends. It ends without running static destructors: the
// windows, the web engine and the control socket were made for the life of the process and are not
// taken down one by one.
[[noreturn]] void exitProgram(AppContext& ctx, ShowWorkers& workers, MainWindow& window, MainTray& tray) {
    if (auto save = std::exchange(saveSettingsAtExit, nullptr)) save();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    window.hide();
    tray.remove();
    if (controlServer) controlServer->close();
    QCoreApplication::processEvents();
    ctx.quitFlag = 1;
    ConfigStore(ctx.configFile).writeString(kDownloadSection, "FLAG", "9");
    workers.stop();
    std::this_thread::sleep_until(until);
    std::fflush(nullptr);
    ::_exit(0);
}

}  // namespace

int runMainWindow(AppContext& ctx, Process& process, ShowWorkers& workers) {
    // The settings page's update check and the shows' Flash clips load the web engine, and set up
    // its GL sharing, when first needed (platform/web/WebModule.h): not at the start.
    static int qtArgc = 1;
    static char qtName[] = "kalimo";
    static char* qtArgv[] = {qtName, nullptr};
    // Never destroyed: Exit ends the process without taking the windows and the web engine down.
    static QApplication* qt = new QApplication(qtArgc, qtArgv);
    QApplication::setApplicationName("Kalimo");
    // Qt's own buttons and file choosers read in Chinese, as the rest of the program.
    ui::installQtTranslations(*qt);
    QApplication::setQuitOnLastWindowClosed(false);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        ctx.mainWidth = mainWidthFor(screen->geometry().width());
        ctx.mainHeight = kMainHeight;
    }

    MusicRuntime& music = workers.music;
    loadMusicSettings(ctx, *music.control);
    {
        // The first opening of "系统管理" builds the drive list.
        ConfigStore config(ctx.configFile);
        launcher::markFirstStart(config);
    }

    auto* tray = new MainTray(QString::fromStdString(ctx.applicationName));
    tray->show();

    MainWindowSetup setup;
    setup.context = &ctx;
    setup.process = &process;
    setup.trayAvailable = [tray] { return tray->available(); };
    setup.autostart = [&ctx] { return autostartEntryFor(ctx); };
    setup.lockSession = []() -> std::unique_ptr<IdleSource> {
        // Asks and locks only: the idle watch's own session serves the screensaver name.
        platform::DesktopIdleOptions options;
        options.serveScreenSaver = false;
        return std::make_unique<platform::DesktopIdleSource>(options);
    };
    // Page 1: the screensaver page. Its model lives as long as the process, so that the launch can
    // save and validate through it.
    SaverPageSetup pageSetup = saverPageSetupFor(ctx, music.control);
    {
        platform::XRandrModeSource xrandr;
        pageSetup.modes = xrandr.modes();
        if (pageSetup.modes.empty())
            if (QScreen* screen = QGuiApplication::primaryScreen())
                pageSetup.modes.push_back({screen->size().width(), screen->size().height()});
    }
    static auto* pageModel = new SaverPageModel(pageSetup);
    pageModel->open();
    saveSettingsAtExit = [] {
        const PageMessage failed = pageModel->saveAtExit();
        if (failed.text.empty()) return;
        std::string line = failed.text;
        std::replace(line.begin(), line.end(), '\n', ' ');
        std::fprintf(stderr, "kalimo: %s\n", line.c_str());
        QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kMessageCaption), QString::fromStdString(failed.text),
                        QMessageBox::Ok);
        box.setObjectName("saveFailedBox");
        box.exec();
    };
    static SaverPage* saverPage = nullptr;
    static MainWindow* mainWindow = nullptr;
    const bool flashPlayer = !web::findRuffleDirectory().empty();
    if (!flashPlayer) pageModel->setFlashAdvice(web::missingFlashPlayerAdvice());
    setup.saverPage = [&ctx, &workers, &process, flashPlayer](QWidget* parent) -> QWidget* {
        SaverPageServices services;
        if (flashPlayer)
            services.probeFlash = [](std::function<void(bool)> done) {
                probeFlashInChild(platform::executablePath().parent_path() / "kalimo-tool", std::move(done));
            };
        // "预 览" posts message 38365: the idle watch's launch starts the show.
        services.startShow = [](const PreviewResult&) {
            if (mainWindow) emit mainWindow->launchSaverRequested();
        };
        // The test keys (TEST_FUNCTION_FLAG): the web windows at the vendor's pages, a tool window,
        // the music device closed or its worker replaced.
        services.testAction = [&ctx, &workers, &process, parent](TestAction action) {
            const std::string home = ui::homeAddress(ctx);
            switch (action) {
                case TestAction::WebApps:
                    process.startSelf(" ,-AppManage 网络应用," + launcher::pageAddressFor(ctx, "Navigate.htm") + ",0,0,800,600");
                    break;
                case TestAction::WebInfo: process.startSelf(" ,-WebInfo " + home + ",400,300,1,0"); break;
                case TestAction::ToolWindow: {
                    ui::ImageConverterDialog dialog(parent->window(), true);
                    dialog.exec();
                    break;
                }
                case TestAction::CloseAudio: workers.music.control->request(MusicCommand::Stop); break;
                case TestAction::RestartMusic:
                    if (workers.startMusicWorker(&platform::makeSystemAudio))
                        workers.music.control->request(MusicCommand::Next);
                    break;
                case TestAction::None: break;
            }
        };
        saverPage = new SaverPage(*pageModel, std::move(services), parent);
        // The update check's hidden browser sits on the page and loads a minute after the start; the
        // web engine comes with it, not with the program. An engine that cannot start leaves the
        // check out and says so on the page; the program goes on.
        QTimer::singleShot(updateCheckDelayMs(), saverPage, [&ctx, &process] {
            if (!saverPage) return;
            const webmodule::Table* web = webmodule::table();
            if (!web) {
                updateCheckState = "no web engine";
                saverPage->showWebNotice("网页组件无法启动，版本检查和网页内容不可用（" + webmodule::problem() + "）");
                return;
            }
            updateCheckState = "loading";
            ui::UpdateCheckPanel::Hooks check;
            check.checked = [](bool recognised, const QStringList&) {
                updateCheckState = recognised ? "recognised" : "loaded";
            };
            check.saverRunning = [&ctx] { return ctx.saverRunning.load(); };
            check.showHiddenFeatures = [] {
                pageModel->setChannelButtonShown(true);
                if (saverPage) saverPage->refresh();
                if (mainWindow) mainWindow->showHiddenTabs();
            };
            // Both of the dialog's buttons end the program.
            check.updateRequired = [&ctx](QWidget* window) {
                ui::UpdateDialog dialog(
                    ui::homeAddress(ctx),
                    [](const std::string& url) { ui::openOrTell(nullptr, url, ui::openWithDesktop); },
                    [] {
                        if (mainWindow) mainWindow->hide();
                    },
                    window);
                dialog.exec();
                if (mainWindow) emit mainWindow->exitRequested();
            };
            static ConfigStore checkConfig(ctx.configFile);
            web->createUpdateCheck(ctx, checkConfig, process, saverPage, std::move(check))->loadNow();
        });
        return saverPage;
    };
    setup.saverPageState = [] {
        if (!saverPage) return QJsonObject();
        QJsonObject page = saverPage->describe();
        page["updateCheck"] = QString::fromStdString(updateCheckState);
        return page;
    };
    const std::filesystem::path toolProgram = platform::executablePath().parent_path() / "kalimo-tool";
    setup.otherPage = [&ctx, &process, toolProgram](int page, QWidget* parent) {
        return makeMainPage(page, parent, ctx, process, toolProgram);
    };
    static MainSaver* saver = nullptr;
    setup.idleWatchState = [] {
        QJsonObject out;
        if (!saver) return out;
        const SaverRuntimeState s = saver->stateValues();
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
    setup.offlineUrl = [&ctx](const std::string& name) {
        return launcher::offlinePageUrl(launcher::offlinePagesDir(ctx), name);
    };
    auto previewAlbum = [](const std::filesystem::path& album) {
        // As if chosen on the screensaver page, then its "预 览".
        pageModel->pressType(kSaverAlbum);
        pageModel->refillFileList();
        const std::string name = album.stem().string();
        const auto& items = pageModel->fileItems();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == name) pageModel->chooseFile(int(i));
        if (saverPage) {
            saverPage->refresh();
            saverPage->preview();
        }
    };
    auto runAction = [&ctx, &process, previewAlbum](const std::string& url) {
        const auto action = launcher::parsePageAction(url, launcher::pageActionScope(ctx));
        if (!action) {
            notice(mainWindow, QStringLiteral("无法执行页面上的这个操作：\n%1").arg(QString::fromStdString(url)));
            return;
        }
        runPageAction(*action, mainWindow, ctx, process, previewAlbum);
    };
    setup.pageAction = runAction;
    setup.open = [&process](const std::string& target) { return process.openUrl(target); };
    setup.contentView = [&ctx, &process, runAction](QWidget* parent) -> ui::ContentPanel* {
        if (!web::webEngineMayRun()) return nullptr;
        const webmodule::Table* web = webmodule::table();
        if (!web || !web->createContentView) return nullptr;
        ui::ContentPanel::Hooks hooks;
        hooks.download = [&ctx, &process, parent](const std::string& self, const std::string& pageUrl) {
            queueFromPage(ctx, process, parent->window(), self, pageUrl);
        };
        hooks.action = runAction;
        hooks.openExternal = [&process, parent](const std::string& url) {
            ui::openOrTell(parent->window(), url, [&process](const std::string& t) { return process.openUrl(t); });
        };
        return web->createContentView(parent, std::move(hooks));
    };
    auto* window = new MainWindow(setup);
    mainWindow = window;

    // A finished download shows where it belongs without a restart: the screensaver page's file
    // list, and the offline pages (albums, templates, themes, wallpapers). The album maker and the
    // theme maker read their folders each time they open.
    {
        auto* watcher = new QFileSystemWatcher(window);
        for (const auto& dir : {ctx.albumDir, ctx.albumTemplateDir, ctx.themeDir, ctx.wallpaperDir, ctx.flashDir})
            if (!dir.empty()) watcher->addPath(QString::fromStdString(dir.string()));
        auto* settle = new QTimer(window);
        settle->setSingleShot(true);
        settle->setInterval(500);  // a download writes a temporary first, then renames it
        QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, settle, qOverload<>(&QTimer::start));
        QObject::connect(settle, &QTimer::timeout, window, [&ctx, window] {
            pageModel->refillFileList();
            if (saverPage) saverPage->refresh();
            writeOfflinePagesNow(ctx);
            window->reloadOfflinePages();
        });
    }

    // The idle watch and the screensaver launch.
    MainSaverHooks hooks;
    hooks.process = &process;
    if (flashPlayer) hooks.makeControl = webmodule::flashViewFactory();
    hooks.flashState = [] { return pageModel->flashState(); };
    hooks.saveSettings = [] { pageModel->saveAndValidate(); };
    hooks.fileList = [&ctx](int type) {
        if (type == pageModel->type()) {
            pageModel->refillFileList();
            return SaverFileList{pageModel->fileItems(), pageModel->fileIndex()};
        }
        const Settings settings(ctx.configFile);
        if (type == kSaverFlash) return folderFileList(ctx.flashDir, ".swf", settings.lastFlash());
        return folderFileList(ctx.albumDir, ".sc_", settings.lastAlbum());
    };
    hooks.idleNotice = [](const std::string& text) {
        if (saverPage) saverPage->showIdleNotice(text);
    };
    hooks.showStateChanged = [tray](bool running) {
        tray->setShowRunning(running);
        ui::ShowActivity::instance().setRunning(running);
        if (saverPage) {
            if (running) saverPage->pageTimer().stop();
            else saverPage->pageTimer().start();
        }
    };
    saver = new MainSaver(ctx, workers, std::move(hooks));
    auto launchSaver = [] { saver->launch(); };
    // The page's "预 览": its checks and messages first, then the launch.
    auto previewSaver = [launchSaver] {
        if (saverPage) saverPage->preview();
        else launchSaver();
    };
    auto lockWorkstation = [] { saver->lock(); };

    QObject::connect(tray, &MainTray::leftClicked, window, [window] { window->rules().trayClicked(); });
    QObject::connect(tray, &MainTray::menuOpening, window, [window] { window->rules().trayMenuOpening(); });
    QObject::connect(tray, &MainTray::restoreChosen, window, [window] { window->bringUp(); });
    QObject::connect(tray, &MainTray::aboutChosen, window, [window] { window->openAboutWindow(); });
    QObject::connect(tray, &MainTray::exitChosen, window, [&ctx, &workers, window, tray] { exitProgram(ctx, workers, *window, *tray); });
    QObject::connect(tray, &MainTray::lockChosen, window, lockWorkstation);
    QObject::connect(tray, &MainTray::previewChosen, window, launchSaver);
    QObject::connect(window, &MainWindow::exitRequested, window,
                     [&ctx, &workers, window, tray] { exitProgram(ctx, workers, *window, *tray); });
    QObject::connect(window, &MainWindow::launchSaverRequested, window, launchSaver);
    QObject::connect(window, &MainWindow::idleTickDue, window, [] { saver->tick(); });
    QObject::connect(window, &MainWindow::deleteTemporaryFilesRequested, window, [&ctx] { deleteTemporaryFiles(ctx); });

    // The start timer: whether this system plays MP3 at all, then the idle watch.
    QObject::connect(window, &MainWindow::startChecksDue, window, [&ctx, &music, window] {
        auto audio = platform::makeSystemAudio();
        Mp3ProbeResult probe = runMp3Probe(ctx.programDir, *audio, *music.control);
        // Settings that cannot be read are defaults this time: the user hears it before anything else.
        if (std::string problem = settingsFileProblem(ctx.configFile); !problem.empty())
            probe.messages.insert(probe.messages.begin(), std::move(problem));
        for (const std::string& message : probe.messages) {
            QMessageBox box(QMessageBox::Warning, "提示", QString::fromStdString(message), QMessageBox::Ok, window);
            box.setObjectName("noticeBox");
            box.exec();
        }
        saver->start();
    });
    // The music worker is replaced when it hangs in the audio device.
    auto* watchdog = new QTimer(window);
    watchdog->setTimerType(Qt::CoarseTimer);
    QObject::connect(watchdog, &QTimer::timeout, [&music] {
        if (music.musicWorker) music.musicWorker->watchdogTick();
    });
    watchdog->start(500);

    static platform::ControlServer control([&ctx, &workers, window, tray, launchSaver, previewSaver](ControlWord word) -> std::string {
        switch (word) {
            case ControlWord::Show: window->bringUp(); break;
            case ControlWord::Launch: QTimer::singleShot(0, window, launchSaver); break;
            case ControlWord::Preview: QTimer::singleShot(0, window, previewSaver); break;
            case ControlWord::State:
                return QJsonDocument(window->describeState()).toJson(QJsonDocument::Compact).toStdString() + "\n";
            case ControlWord::Exit:
                QTimer::singleShot(0, window, [&ctx, &workers, window, tray] { exitProgram(ctx, workers, *window, *tray); });
                break;
        }
        return "ok\n";
    });
    controlServer = &control;
    const auto runtimeDir = platform::runtimeFolder();
    const auto socket = controlSocketPath(ctx.programDir, runtimeDir.c_str(), ::getuid());
    const bool fallback = runtimeDir == platform::privateRuntimeFolder(::getuid());
    const std::string problem = control.listen(socket, fallback);
    if (!problem.empty()) std::fprintf(stderr, "kalimo: control socket: %s\n", problem.c_str());

    window->open();
    return qt->exec();
}

std::string askRunningCopyToShow(const AppContext& ctx) {
    const auto socket = controlSocketPath(ctx.programDir, platform::runtimeFolder().c_str(), ::getuid());
    // A few seconds at most: a stopped or hanging first copy must not hold this start.
    const auto answer = platform::sendControlRequest(socket, "show", 3000);
    if (answer.text == "ok\n") return {};
    // No socket yet: the first copy is still starting (its window comes up by itself).
    if (!answer.connected && !answer.untrusted) return {};
    return answer.error.empty() ? "unexpected answer: " + answer.text : answer.error;
}

}  // namespace kalimo
