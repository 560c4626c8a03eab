#pragma once
// The web view of a tab's page (ui/WebWindows.h ContentPanel), part of the web module.

#include "ui/WebWindows.h"

#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWidget>

class QWebEngineView;
class QWebEngineLoadingInfo;

namespace kalimo::ui {

// Follows http, https and file addresses; hands "kalimo:" links and the clicks on download
// elements to the view instead of the web engine.
class ContentPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit ContentPage(QObject* parent = nullptr);
signals:
    void downloadClicked(const QString& self);
    void actionRequested(const QString& url);
    void externalRequested(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    // Known only to the script this page injects, so that the page's own scripts cannot pose as it.
    QString token_;
};

class ContentView : public QWidget, public ContentPanel {
    Q_OBJECT
public:
    ContentView(QWidget* parent, Hooks hooks);

    QWidget* widget() override { return this; }
    void load(const std::string& siteUrl, const std::string& offlineUrl) override;
    void reload() override;
    std::string requestedUrl() const override { return requested_.toString().toStdString(); }
    bool showingOffline() const override { return offline_; }
    std::string shownUrl() const override;
    QWebEngineView* view() const { return view_; }

private:
    void loadingChanged(const QWebEngineLoadingInfo& info);
    void fallBack();

    Hooks hooks_;
    QWebEngineView* view_ = nullptr;
    QUrl requested_;
    QUrl offlineUrl_;
    bool offline_ = false;
    bool settled_ = false;  // the asked-for page (or its stand-in) is shown
    QTimer wait_;
};

}  // namespace kalimo::ui
