#pragma once
// The tray icon of the main role and its menu. Works with a StatusNotifier host over D-Bus and
// with an XEmbed tray; with a StatusNotifier host a right click only shows as the menu opening.

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <memory>

namespace kalimo {

class MainTray : public QObject {
    Q_OBJECT
public:
    explicit MainTray(const QString& tip, QObject* parent = nullptr);
    ~MainTray() override;
    void show();
    // The icon goes from the tray (Exit).
    void remove();
    // A tray shows our icon now.
    bool available() const;
    QMenu* menu() { return menu_.get(); }
    // During a show "锁机" and "预览屏保" are greyed.
    void setShowRunning(bool running);

signals:
    void leftClicked();
    void menuOpening();  // ends the hidden start
    void aboutChosen();
    void restoreChosen();
    void exitChosen();
    void lockChosen();
    void previewChosen();

private:
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* icon_ = nullptr;
};

}  // namespace kalimo
