#pragma once
// The small windows of the main window: "更换皮肤", "设置", "关闭提示" and the About window.

#include "core/AppContext.h"
#include "core/Settings.h"
#include "saver/IdleSource.h"
#include "shell/Autostart.h"
#include "shell/SettingsDialogs.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace kalimo {

// Six buttons, each applying its skin at once; stays open until closed.
class SkinDialog : public QDialog {
    Q_OBJECT
public:
    SkinDialog(std::function<void(int skin)> apply, QWidget* parent = nullptr);
};

// The session the "锁屏" group asks which lock step would work and locks through.
using LockSessionFactory = std::function<std::unique_ptr<IdleSource>()>;

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    // Without `lockSession` the window has no "锁屏" group and leaves LOCK_COMMAND alone.
    SettingsDialog(Settings& settings, AutostartEntry autostart, QWidget* parent = nullptr,
                   const LockSessionFactory& lockSession = {});
    ~SettingsDialog() override;
    // "应 用": false (and the window stays open) when the autostart entry could not be changed or a
    // field was refused.
    bool apply();
    // "试一试": the lock chain with the command in the field, now; false when it did not lock.
    bool tryLock();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    Settings& settings_;
    AutostartEntry autostart_;
    QCheckBox* autostartBox_ = nullptr;
    QCheckBox* keyboardBox_ = nullptr;
    QRadioButton* hideChoice_ = nullptr;
    QRadioButton* exitChoice_ = nullptr;
    QLineEdit* webSite_ = nullptr;
    std::unique_ptr<IdleSource> lockSession_;
    QLabel* lockStatus_ = nullptr;
    QLineEdit* lockCommand_ = nullptr;
    void showLockStatus();
};

class CloseHintDialog : public QDialog {
    Q_OBJECT
public:
    CloseHintDialog(Settings& settings, QWidget* parent = nullptr);
    void confirm();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    Settings& settings_;
    CloseHintModel model_;
    QRadioButton* hideChoice_ = nullptr;
    QRadioButton* exitChoice_ = nullptr;
    QCheckBox* dontAsk_ = nullptr;
};

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    AboutDialog(const AppContext& context, QWidget* parent = nullptr);
};

// The lock command field's rule: the screensaver's key, checked against this process's PATH.
const LockCommandSetting& lockSetting();

// The message box of the system: caption "提示", information icon.
void showNotice(QWidget* parent, const std::string& text);

}  // namespace kalimo
