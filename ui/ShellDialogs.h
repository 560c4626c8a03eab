#pragma once
// The small windows of the main window: "更换皮肤", "设置", "关闭提示" and the About window.

#include "core/AppContext.h"
#include "core/Settings.h"
#include "shell/Autostart.h"
#include "shell/SettingsDialogs.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace kalimo {

// Six buttons, each applying its skin at once; stays open until closed.
class SkinDialog : public QDialog {
    Q_OBJECT
public:
    SkinDialog(std::function<void(int skin)> apply, QWidget* parent = nullptr);
};

class SettingsDialog : public QDialog {
    Q_OBJECT
public:
    SettingsDialog(Settings& settings, AutostartEntry autostart, QWidget* parent = nullptr);
    // "应 用": false (and the window stays open) when the autostart entry could not be changed.
    bool apply();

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

// The message box of the system: caption "提示", information icon.
void showNotice(QWidget* parent, const std::string& text);

}  // namespace kalimo
