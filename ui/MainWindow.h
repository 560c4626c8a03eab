#pragma once
// The main window: caption-less and skinned, with its tabs, pages, caption and tool buttons. Its
// rules live in shell/MainWindowRules; this class forwards events there and paints.

#include "core/AppContext.h"
#include "saver/IdleSource.h"
#include "core/Process.h"
#include "core/Settings.h"
#include "shell/Autostart.h"
#include "shell/ControlProtocol.h"
#include "shell/MainWindowRules.h"
#include "ui/WebWindows.h"

#include <QImage>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;

namespace kalimo {

class SkinDialog;

struct MainWindowSetup {
    AppContext* context = nullptr;  // required
    Process* process = nullptr;     // "下载" and the site link; nothing happens without it
    // Page 1, the screensaver page; a placeholder when empty. Called once, with the page's parent.
    std::function<QWidget*(QWidget* parent)> saverPage;
    // Pages 2 … 10 ("相册制作", "主题制作", "系统管理" …); a placeholder where it gives null.
    std::function<QWidget*(int page, QWidget* parent)> otherPage;
    // The screensaver page's part of `saver state`, reported as "saverPage".
    std::function<QJsonObject()> saverPageState;
    // The idle watch's part of `saver state`, reported as "idleWatch".
    std::function<QJsonObject()> idleWatchState;
    // Whether a tray shows our icon now (decides between hiding and minimising).
    std::function<bool()> trayAvailable;
    // Where the settings window keeps the autostart entry.
    std::function<AutostartEntry()> autostart;
    // The session the settings window's "锁屏" group asks and locks through; no group when empty.
    std::function<std::unique_ptr<IdleSource>()> lockSession;
    // The web view of a tab's page, made at the page's first load (the web engine comes with it);
    // null when there is no web engine: the offline copy is then shown as plain rich text.
    std::function<ui::ContentPanel*(QWidget* parent)> contentView;
    // "file://" address of the offline copy of a page ("MainList.htm" …).
    std::function<std::string(const std::string& pageName)> offlineUrl;
    // A "kalimo:" link of a page (for the plain-text stand-in; web views report through their hooks).
    std::function<void(const std::string& url)> pageAction;
    // Opens an address or a path with the desktop; false when no opener could be started.
    std::function<bool(const std::string& target)> open;
};

class MainWindow : public QWidget, private MainWindowHost {
    Q_OBJECT
public:
    explicit MainWindow(MainWindowSetup setup, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Selects the first tab and shows the window (or keeps it hidden in the hidden start).
    void open();
    MainWindowRules& rules() { return *rules_; }
    Settings& settings() { return settings_; }

    // Applies skin 1 … 6 (anything else is 1) and writes SKIN_STYLE.
    void applySkin(int skin);
    int skin() const { return skin_; }

    // "show" on the control socket and "恢复": the hidden start is over, the window comes up.
    void bringUp();
    // The screensaver launch asks for these (message 38365 runs launchSaver at once).
    void launchSoon() { rules_->launchSoon(); }
    void cleanUpSoon() { rules_->cleanUpSoon(); }

    QWidget* page(int page) const;
    // The web view of a page once it loaded something; null before.
    ui::ContentPanel* contentPanel(int page) const;
    // Pages that show their offline copy read it again (after the user's data changed).
    void reloadOfflinePages();
    // DefaultParam "1": the extra tabs appear now.
    void showHiddenTabs() { rules_->showHiddenTabs(); }
    QJsonObject describeState() const;

    void openSkinWindow();
    void openSettingsWindow();
    void openAboutWindow();

signals:
    // The start timer: the MP3 check, then the idle watch starts ticking.
    void startChecksDue();
    void idleTickDue();
    // The launch timer and message 38365.
    void launchSaverRequested();
    void deleteTemporaryFilesRequested();
    // Exit: closing when the close action says so.
    void exitRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // MainWindowHost
    void armTimer(MainTimer timer, int ms) override;
    void disarmTimer(MainTimer timer) override;
    void selectPage(int page) override;
    void setSlogan(const std::string& text) override;
    void loadWebPage(int page, const std::string& pageName, const std::string& address) override;
    void tabsChanged() override;
    void showWindow(WindowShow how) override;
    void setMaximisedLook(bool maximised) override;
    void minimiseAndHide() override;
    void moveOffScreen() override;
    bool trayAvailable() override;
    void showCloseHint() override;
    void exitProgram() override;
    void startChecks() override { emit startChecksDue(); }
    void idleTick() override { emit idleTickDue(); }
    void launchSaver() override { emit launchSaverRequested(); }
    void deleteTemporaryFiles() override { emit deleteTemporaryFilesRequested(); }

    void buildControls();
    void layoutControls();
    void drawFace();
    void styleControls();
    void download();
    void openSite();

    MainWindowSetup setup_;
    AppContext& ctx_;
    Settings settings_;
    std::unique_ptr<MainWindowRules> rules_;
    int skin_ = 0;
    bool skinApplied_ = false;
    bool exiting_ = false;
    QImage face_;
    QPoint dragOffset_;
    bool dragging_ = false;

    QLabel* title_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* slogan_ = nullptr;
    QLabel* link_ = nullptr;
    QPushButton* minimise_ = nullptr;
    QPushButton* maximise_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* skinButton_ = nullptr;
    QPushButton* settingsButton_ = nullptr;
    QPushButton* downloadButton_ = nullptr;
    std::map<int, QPushButton*> tabButtons_;
    std::array<QScrollArea*, kPageCount> pages_{};
    std::array<QWidget*, kPageCount> webAreas_{};
    std::array<ui::ContentPanel*, kPageCount> panels_{};
    std::array<QWidget*, kPageCount> plainPages_{};  // the stand-in without a web engine
    int pendingWebPage_ = 0;                           // asked for while the window was hidden
    std::map<MainTimer, QTimer*> timers_;
    QPointer<SkinDialog> skinDialog_;
};

}  // namespace kalimo
