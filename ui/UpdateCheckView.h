#pragma once
// The update check's hidden browser (ui/WebWindows.h UpdateCheckPanel), part of the web module:
// it sits on the settings page, shows the parameter page as a panel when it is the real page, and
// applies its markers (UpdateCheck).

#include "core/AppContext.h"
#include "core/ConfigStore.h"
#include "core/Process.h"
#include "download/UpdateCheck.h"
#include "ui/WebWindows.h"

#include <QObject>
#include <QTimer>

class QWebEngineView;
class QWidget;

namespace kalimo::ui {

class UpdateCheckView : public QObject, public UpdateCheckPanel, private UpdateCheckHost {
    Q_OBJECT
public:
    UpdateCheckView(AppContext& ctx, ConfigStore& config, Process& process, QWidget* settingsPage, Hooks hooks);

    void loadNow() override { check_.loadDue(); }
    void load(const std::string& url) override { navigate(url); }

private:
    void navigate(const std::string& url) override;
    void placeBrowser(bool recognised) override;
    void showHiddenFeatures() override;
    void openUpdateDialog() override;
    void startReofferTimer() override;
    void onLoadFinished(bool ok);
    QWebEngineView* ensureBrowser();

    QWidget* page_;
    UpdateCheck check_;
    Hooks hooks_;
    QWebEngineView* view_ = nullptr;
    QTimer reoffer_;
};

}  // namespace kalimo::ui
