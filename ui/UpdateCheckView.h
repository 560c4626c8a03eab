#pragma once
// The update check of the screensaver settings page: a hidden browser that loads the vendor's
// parameter page 60 s after start(), shows it as a panel when it is the real page, and applies its
// markers (UpdateCheck). The settings page creates one as its child and calls start() when it opens.

#include "core/AppContext.h"
#include "core/ConfigStore.h"
#include "core/Process.h"
#include "download/UpdateCheck.h"

#include <QDialog>
#include <QTimer>

#include <functional>

class QWebEngineView;

namespace kalimo::ui {

class UpdateCheckView : public QObject, private UpdateCheckHost {
    Q_OBJECT
public:
    struct Hooks {
        std::function<bool()> saverRunning;        // a screensaver show is on
        std::function<void()> showHiddenFeatures;  // DefaultParam "1"
        std::function<void()> hideMainWindow;      // 100 ms after the update dialog opens
        std::function<void()> exitProgram;         // the main window's exit command
        // In place of the update dialog (scripts); the dialog when empty.
        std::function<void()> updateRequired;
    };
    UpdateCheckView(AppContext& ctx, ConfigStore& config, Process& process, QWidget* settingsPage, Hooks hooks);

    // The page opened: the parameter page loads 60 s later (unless already recognised).
    void start();
    // Loads the page now (tests and the tool).
    void loadNow() { check_.loadDue(); }

    UpdateCheck& check() { return check_; }
    // The hidden browser; made on first use (the web engine is costly to start).
    QWebEngineView* browser() { return ensureBrowser(); }

signals:
    // After every completed load, with what the page asked for.
    void checked(bool recognised, const QStringList& decisions);

private:
    void navigate(const std::string& url) override;
    void placeBrowser(bool recognised) override;
    void showHiddenFeatures() override;
    void openUpdateDialog() override;
    void startReofferTimer() override;
    void onLoadFinished(bool ok);
    QWebEngineView* ensureBrowser();

    AppContext& ctx_;
    QWidget* page_;
    UpdateCheck check_;
    Hooks hooks_;
    QWebEngineView* view_ = nullptr;
    QTimer load_;
    QTimer reoffer_;
};

// "软件更新下载": the program is too old. Both buttons end the program; "更新" opens the
// vendor's home page first.
class UpdateDialog : public QDialog {
    Q_OBJECT
public:
    UpdateDialog(const std::string& homeAddress, std::function<void(const std::string&)> openUrl,
                 std::function<void()> hideMainWindow, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::string home_;
};

// The vendor's home page: the site the web base belongs to.
std::string homeAddress(const AppContext& ctx);

}  // namespace kalimo::ui
