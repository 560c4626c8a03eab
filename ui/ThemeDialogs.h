#pragma once
// The theme windows: the maker "桌面主题安装", the photo-icon editor "相片图标", the theme
// manager "桌面主题管理" and the main window's page "主题制作". Their rules live in themes/.

#include "themes/DesktopThemeHook.h"
#include "themes/ThemeInstaller.h"
#include "themes/ThemeMaker.h"

#include <QDialog>
#include <QImage>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTreeWidget;

namespace kalimo::ui {

// Shows a message with the caption "提示"; tests replace it to collect the texts.
using MessageSink = std::function<void(QWidget* parent, const QString& text)>;
MessageSink defaultMessageSink();

class PhotoIconCanvas;

// "相片图标": five buttons, each takes a square of a photo as one desktop icon.
class PhotoIconDialog : public QDialog {
    Q_OBJECT
public:
    using Choices = std::array<std::optional<themes::IconChoice>, 5>;
    PhotoIconDialog(Choices choices, QWidget* parent = nullptr);
    const Choices& choices() const { return choices_; }
    // Loads a photo for icon `index` (0-4) as the file dialog would; false with a message shown.
    bool openPhoto(int index, const QString& file);
    MessageSink message = defaultMessageSink();

private:
    void takeSquare();
    Choices choices_;
    int current_ = -1;
    QString currentFile_;
    themes::RgbPicture photo_;
    PhotoIconCanvas* canvas_ = nullptr;
    QSlider* size_ = nullptr;
    std::array<QPushButton*, 5> buttons_{};
};

// "桌面主题安装".
class ThemeMakerDialog : public QDialog {
    Q_OBJECT
public:
    ThemeMakerDialog(std::filesystem::path programDir, themes::ThemePaths paths, std::filesystem::path templateFolder,
                     themes::DesktopThemeHook& hook, QWidget* parent = nullptr);

    // The "浏览" of each field, without the file dialog.
    void chooseTemplate(const QString& file);
    void chooseWallpaper(const QString& file);
    void chooseStartPicture(const QString& file);
    void setIcons(const PhotoIconDialog::Choices& icons);
    // "安 装": true once installed (the dialog then closes).
    bool install();
    MessageSink message = defaultMessageSink();
    // Opens a folder on the desktop (the Win7 work folder and the theme folder after a fallback).
    std::function<void(const std::filesystem::path&)> openFolder;

protected:
    void done(int result) override;

private:
    void updatePreview();
    std::filesystem::path programDir_;
    themes::ThemePaths paths_;
    std::filesystem::path templateFolder_;
    themes::DesktopThemeHook& hook_;
    themes::ThemeMaker maker_;
    PhotoIconDialog::Choices icons_;
    themes::RgbPicture startPhoto_;
    QLineEdit* templateEdit_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* wallpaperEdit_ = nullptr;
    QLineEdit* startEdit_ = nullptr;
    QPushButton* startBrowse_ = nullptr;
    QSlider* offset_ = nullptr;
    QLabel* startLabel_ = nullptr;
    QLabel* preview_ = nullptr;
    QPushButton* iconsButton_ = nullptr;
};

// The installed-theme list shared by the page and the manager.
class ThemeListWidget : public QWidget {
    Q_OBJECT
public:
    // manager: the column reads "主题" and "删除" is shown; else "已安装桌面主题" and "制作主题".
    ThemeListWidget(bool manager, themes::ThemePaths paths, themes::DesktopThemeHook& hook, QWidget* parent = nullptr);
    void refresh();
    QTreeWidget* list() const { return list_; }
    void changeSelected();   // "更换主题"
    void deleteSelected();   // "删除"
    std::function<void()> onMake;  // "制作主题" (page only)
    MessageSink message = defaultMessageSink();

private:
    QString selectedFullName() const;
    bool manager_;
    themes::ThemePaths paths_;
    themes::DesktopThemeHook& hook_;
    QTreeWidget* list_ = nullptr;
};

// "桌面主题管理".
class ThemeManagerDialog : public QDialog {
    Q_OBJECT
public:
    ThemeManagerDialog(themes::ThemePaths paths, themes::DesktopThemeHook& hook, QWidget* parent = nullptr);
    ThemeListWidget* themes() const { return list_; }

private:
    ThemeListWidget* list_ = nullptr;
};

// The main window's page "主题制作": the list and "制作主题", which opens the maker modally.
class ThemePage : public QWidget {
    Q_OBJECT
public:
    ThemePage(std::filesystem::path programDir, themes::ThemePaths paths, std::filesystem::path templateFolder,
              themes::DesktopThemeHook& hook, QWidget* parent = nullptr);
    ThemeListWidget* themes() const { return list_; }

private:
    ThemeListWidget* list_ = nullptr;
};

}  // namespace kalimo::ui
