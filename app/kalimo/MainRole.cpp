// The main role's window: the QApplication, the main window with its tray icon, the control
// socket, the music set-up, and Exit.
#include "Roles.h"

#include "core/Settings.h"
#include "core/Startup.h"
#include "platform/ControlClient.h"
#include "platform/audio/SdlMpg123Audio.h"
#include "platform/qt/ControlServer.h"
#include "platform/web/FlashView.h"
#include "platform/x11/XRandrModes.h"
#include "ui/FlashProbe.h"
#include "saver/PlayerHolder.h"
#include "saver/SaverPageModel.h"
#include "saver/Mp3Probe.h"
#include "saver/MusicRuntime.h"
#include "saver/ShowSession.h"
#include "ui/SaverShow.h"
#include "platform/qt/QtDisplay.h"
#include "shell/Autostart.h"
#include "shell/ControlProtocol.h"
#include "ui/MainTray.h"
#include "ui/MainWindow.h"
#include "ui/SaverPage.h"
#include "ui/ShellDialogs.h"

#include <QApplication>
#include <QJsonDocument>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace kalimo {

namespace {

// The control socket of this process; it goes before the process ends.
platform::ControlServer* controlServer = nullptr;

AutostartEntry autostartEntryFor(const AppContext& ctx) {
    const char* home = std::getenv("KALIMO_HOME");
    return AutostartEntry(autostartFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME")), ctx.executablePath,
                          home && *home ? ctx.programDir.string() : std::string());
}

// Exit: the window goes, the icon goes, the workers are told, a running download manager is told
// (FLAG = 9), and 300 ms later the process ends. It ends without running static destructors: the
// workers still poll the context and the music block while they stop.
[[noreturn]] void exitProgram(AppContext& ctx, MainWindow& window, MainTray& tray) {
    window.hide();
    tray.remove();
    if (controlServer) controlServer->close();
    QCoreApplication::processEvents();
    ctx.quitFlag = 1;
    ConfigStore(ctx.configFile).writeString(kDownloadSection, "FLAG", "9");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::fflush(nullptr);
    ::_exit(0);
}

}  // namespace

int runMainWindow(AppContext& ctx, Process& process) {
    web::prepareWebEngineBeforeApplication();
    static int qtArgc = 1;
    static char qtName[] = "kalimo";
    static char* qtArgv[] = {qtName, nullptr};
    static QApplication* qt = new QApplication(qtArgc, qtArgv);  // never destroyed, as the workers
    QApplication::setApplicationName("Kalimo");
    QApplication::setQuitOnLastWindowClosed(false);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        ctx.mainWidth = mainWidthFor(screen->geometry().width());
        ctx.mainHeight = kMainHeight;
    }

    MusicRuntime& music = musicRuntime();
    loadMusicSettings(ctx, *music.control);

    auto* tray = new MainTray(QString::fromStdString(ctx.applicationName));
    tray->show();

    MainWindowSetup setup;
    setup.context = &ctx;
    setup.process = &process;
    setup.trayAvailable = [tray] { return tray->available(); };
    setup.autostart = [&ctx] { return autostartEntryFor(ctx); };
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
    static SaverPage* saverPage = nullptr;
    setup.saverPage = [&ctx, &music](QWidget* parent) -> QWidget* {
        SaverPageServices services;
        const bool flashPlayer = !web::findRuffleDirectory().empty();
        if (flashPlayer)
            services.probeFlash = [](std::function<void(bool)> done) { probeFlash(web::flashViewFactory(), std::move(done)); };
        // Until the launch of the idle watch takes it over, a preview plays through the show code
        // of `kalimo-tool play`.
        services.startShow = [&ctx, &music, flashPlayer](const PreviewResult& preview) {
            if (preview.type == kSaverChannel) return;
            ShowOptions options;
            options.context = &ctx;
            options.holder = &playerHolder();
            options.music = music.control;
            options.file = preview.file;
            options.outputWidth = preview.output.width;
            options.outputHeight = preview.output.height;
            // The show window paints through the Qt display; without it an album does not play.
            options.makeDisplay = &makeWindowDisplay;
            if (flashPlayer) options.makeControl = web::flashViewFactory();
            runPreviewShow(options, preview.type == kSaverFlash, [&](bool showing) {
                if (!saverPage) return;
                if (showing) saverPage->pageTimer().stop();
                else saverPage->pageTimer().start();
            });
        };
        services.testAction = [&ctx](TestAction action) {
            if (action == TestAction::RestartMusic && startMusicWorker(ctx, &platform::makeSystemAudio))
                musicRuntime().control->request(MusicCommand::Next);
        };
        saverPage = new SaverPage(*pageModel, std::move(services), parent);
        return saverPage;
    };
    setup.saverPageState = [] { return saverPage ? saverPage->describe() : QJsonObject(); };
    auto* window = new MainWindow(setup);

    // Screensaver launch and the idle watch: filled in by the idle watch.
    auto launchSaver = [] {};
    auto previewSaver = [window] { emit window->launchSaverRequested(); };
    auto lockWorkstation = [] {};

    QObject::connect(tray, &MainTray::leftClicked, window, [window] { window->rules().trayClicked(); });
    QObject::connect(tray, &MainTray::menuOpening, window, [window] { window->rules().trayMenuOpening(); });
    QObject::connect(tray, &MainTray::restoreChosen, window, [window] { window->bringUp(); });
    QObject::connect(tray, &MainTray::aboutChosen, window, [window] { window->openAboutWindow(); });
    QObject::connect(tray, &MainTray::exitChosen, window, [&ctx, window, tray] { exitProgram(ctx, *window, *tray); });
    QObject::connect(tray, &MainTray::lockChosen, window, lockWorkstation);
    QObject::connect(tray, &MainTray::previewChosen, window, [window] { emit window->launchSaverRequested(); });
    QObject::connect(window, &MainWindow::exitRequested, window, [&ctx, window, tray] { exitProgram(ctx, *window, *tray); });
    QObject::connect(window, &MainWindow::launchSaverRequested, window, launchSaver);
    QObject::connect(window, &MainWindow::deleteTemporaryFilesRequested, window, [&ctx] { deleteTemporaryFiles(ctx); });

    // The start timer: whether this system plays MP3 at all, then the idle watch.
    QObject::connect(window, &MainWindow::startChecksDue, window, [&ctx, &music, window] {
        auto audio = platform::makeSystemAudio();
        const Mp3ProbeResult probe = runMp3Probe(ctx.programDir, *audio, *music.control);
        for (const std::string& message : probe.messages) {
            QMessageBox box(QMessageBox::Warning, "提示", QString::fromStdString(message), QMessageBox::Ok, window);
            box.setObjectName("noticeBox");
            box.exec();
        }
    });
    // The music worker is replaced when it hangs in the audio device.
    auto* watchdog = new QTimer(window);
    watchdog->setTimerType(Qt::CoarseTimer);
    QObject::connect(watchdog, &QTimer::timeout, [&music] {
        if (music.musicWorker) music.musicWorker->watchdogTick();
    });
    watchdog->start(500);

    static platform::ControlServer control([&ctx, window, tray, launchSaver, previewSaver](ControlWord word) -> std::string {
        switch (word) {
            case ControlWord::Show: window->bringUp(); break;
            case ControlWord::Launch: QTimer::singleShot(0, window, launchSaver); break;
            case ControlWord::Preview: QTimer::singleShot(0, window, previewSaver); break;
            case ControlWord::State:
                return QJsonDocument(window->describeState()).toJson(QJsonDocument::Compact).toStdString() + "\n";
            case ControlWord::Exit:
                QTimer::singleShot(0, window, [&ctx, window, tray] { exitProgram(ctx, *window, *tray); });
                break;
        }
        return "ok\n";
    });
    controlServer = &control;
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    const auto socket = controlSocketPath(ctx.programDir, runtimeDir, ::getuid());
    const bool fallback = socket.parent_path() != std::filesystem::path(runtimeDir ? runtimeDir : "");
    const std::string problem = control.listen(socket, fallback);
    if (!problem.empty()) std::fprintf(stderr, "kalimo: control socket: %s\n", problem.c_str());

    window->open();
    return qt->exec();
}

bool askRunningCopyToShow(const AppContext& ctx) {
    const auto socket = controlSocketPath(ctx.programDir, std::getenv("XDG_RUNTIME_DIR"), ::getuid());
    return platform::sendControlRequest(socket, "show", 3000).text == "ok\n";
}

}  // namespace kalimo
