#pragma once
// The three web role windows, each the only window of its process: the entertainment channel
// ("-AppFlat"), the application window ("-AppManage") and the web-information pop-up ("-WebInfo").
// Their rules live in launcher/WebRoleRules; these widgets host the browsers and forward events.
// Part of the web module: the programs make them through app/web/WebModule.h.

#include "core/AppContext.h"
#include "core/ConfigStore.h"
#include "launcher/WebRoleRules.h"
#include "ui/WebWindows.h"

#include <filesystem>
#include <QPoint>
#include <QTimer>
#include <QWebEnginePage>
#include <QWidget>

#include <functional>

class QLabel;
class QWebEngineView;

namespace kalimo::ui {

// A page that follows http and https addresses only and reports the clicks the channel's menu
// script sends.
class WebRolePage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit WebRolePage(QObject* parent = nullptr);
    // Installs the script that reports a left click on an element carrying an address.
    void reportClicks();
    // Lets the page show the files of this folder (the offline pages) besides web addresses.
    void allowLocalFolder(const std::filesystem::path& folder) { localFolder_ = folder; }
signals:
    void linkClicked(const QString& address, const QString& rectParam);
    void newWindowRequested(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    std::filesystem::path localFolder_;
};

class ChannelWindow : public QWidget {
    Q_OBJECT
public:
    ChannelWindow(const AppContext& ctx, ConfigStore& config, ChannelHooks hooks, bool testMode,
                  QWidget* parent = nullptr);
    // Runs the close path once (close button, guard, SIGTERM, crashed renderer) and ends the loop.
    void closeChannel();
    QWebEngineView* menuView() const { return menu_; }
    QWebEngineView* contentView() const { return content_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void heartbeat();
    void menuOffline();
    void guard();
    void openLink(const QString& address, const QString& rectParam);
    void layoutBrowsers();
    channel::Foreground foreground() const;

    const AppContext& ctx_;
    ConfigStore& config_;
    ChannelHooks hooks_;
    channel::ForegroundGuard guard_;
    QWebEngineView* menu_ = nullptr;
    QWebEngineView* content_ = nullptr;
    QWidget* titleBar_ = nullptr;
    QTimer heartbeat_;
    QTimer guardTimer_;
    std::optional<WebRect> contentRect_;
    bool closed_ = false;
    bool everActive_ = false;
    QTimer menuWait_;
    bool menuOffline_ = false;
};

class AppManageWindow : public QWidget {
    Q_OBJECT
public:
    AppManageWindow(const appmanage::Args& args, QWidget* parent = nullptr);
    QWebEngineView* view() const { return view_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    appmanage::Args args_;
    QWebEngineView* view_ = nullptr;
    QPoint dragOffset_;
    bool dragging_ = false;
};

class WebInfoWindow : public QWidget {
    Q_OBJECT
public:
    WebInfoWindow(const AppContext& ctx, ConfigStore& config, const webinfo::Args& args, QWidget* parent = nullptr);
    QWebEngineView* view() const { return view_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void layOut();
    void startLoad();

    ConfigStore& config_;
    webinfo::Args args_;
    QWebEngineView* view_ = nullptr;
    QTimer limit_;
    bool loaded_ = false;
};

}  // namespace kalimo::ui
