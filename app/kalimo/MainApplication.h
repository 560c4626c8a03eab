#pragma once
// The main role's program after its start-up: the Qt application and what it shows, each object
// owned here, built in the order of the members below and taken down in the reverse. Exit ends the
// event loop, and run() returns to main.

#include "MainPages.h"

#include "core/AppContext.h"
#include "core/ConfigStore.h"
#include "core/Process.h"
#include "shell/ControlProtocol.h"

#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QApplication;
class QObject;

namespace kalimo {

class MainSaver;
class MainTray;
class MainWindow;
class SaverPage;
class SaverPageModel;
class ShowWorkers;
struct MainWindowSetup;

namespace platform {
class ControlServer;
}

class MainApplication {
public:
    // The role's workers are started already; they and `process` outlive this object.
    MainApplication(AppContext& ctx, Process& process, ShowWorkers& workers);
    // Tears down in the reverse order of building: the control socket, the idle watch, the window
    // with its pages and web views, the pages' services, the page model, the tray icon, and last
    // the Qt application.
    ~MainApplication();
    MainApplication(const MainApplication&) = delete;
    MainApplication& operator=(const MainApplication&) = delete;

    // Opens the main window (hidden in the hidden start) and runs the event loop until Exit; the
    // exit status.
    int run();

private:
    MainWindowSetup windowSetup();
    QWidget* makeSaverPage(QWidget* parent);
    void loadUpdateCheck();
    void watchDownloadFolders();
    void makeSaver();
    void connectTrayAndWindow();
    void listenOnControlSocket();
    std::string answerControl(ControlWord word);
    void previewAlbum(const std::filesystem::path& album);
    void runAction(const std::string& url);
    void probeFlashInChild(std::function<void(bool)> done, int timeoutMs = 90000);
    void endFlashProbes();

    // Exit from the tray, the window's close action, the update dialog or the control socket.
    // During a show the show ends first and Exit follows it.
    void requestExit();
    // Exit itself: the screensaver page's settings are saved (a failure is said), the window goes,
    // the icon goes, the control socket closes, a running download manager is told (FLAG = 9), the
    // workers are stopped and joined, and 300 ms after the start of it the event loop ends.
    void exitProgram();
    void saveSettingsAtExit();

    AppContext& ctx_;
    Process& process_;
    ShowWorkers& workers_;

    int qtArgc_ = 1;
    char qtName_[7] = "kalimo";
    char* qtArgv_[2] = {qtName_, nullptr};
    std::unique_ptr<QApplication> qt_;
    std::unique_ptr<MainTray> tray_;
    // Lives as long as the program, so that the launch can save and validate through it.
    std::unique_ptr<SaverPageModel> pageModel_;
    // The update check's settings store; its hidden browser sits on the screensaver page.
    ConfigStore checkConfig_;
    MainPageServices pageServices_;
    std::unique_ptr<MainWindow> window_;
    // Page 1 of the window, which owns it.
    QPointer<SaverPage> saverPage_;
    // The Flash probes under way (kalimo-tool flash probe), ended before the window goes.
    std::unique_ptr<QObject> flashProbes_;
    // The idle watch and the screensaver launch.
    std::unique_ptr<MainSaver> saver_;
    std::unique_ptr<platform::ControlServer> control_;

    bool flashPlayer_ = false;
    // Where the update check stands, for scripts: "" (not due yet), "loading", "loaded" or
    // "recognised" after a completed load, "no web engine".
    std::string updateCheckState_;
    bool settingsSavedAtExit_ = false;
    bool ending_ = false;
    bool exitAfterShow_ = false;
};

}  // namespace kalimo
