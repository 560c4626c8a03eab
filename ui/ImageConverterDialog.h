#pragma once
// The image converter "图片裁剪精灵": converts every .jpg of a folder into an output folder on
// worker threads; its rules live in tools/ImageConverterModel. A screensaver show starting
// meanwhile pauses the run until it ends (ShowActivity).

#include "tools/ImageConverterModel.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTimer;
class QTreeWidget;

namespace kalimo::ui {

class ImageConverterDialog : public QDialog {
    Q_OBJECT
public:
    // showHiddenOptions: the options the program sets but users never see (test mode).
    explicit ImageConverterDialog(QWidget* parent = nullptr, bool showHiddenOptions = false);
    ~ImageConverterDialog() override;

    void setSourceDir(const QString& dir);
    void setOutputDir(const QString& dir);
    void setMode(ConvertMode mode);
    bool running() const { return batch_ != nullptr; }
    // How "打开输出目录" shows a folder (default: the desktop's file manager).
    void setFolderOpener(std::function<void(const QString&)> open) { openFolder_ = std::move(open); }

public slots:
    void startConversion();
    void pauseRun();
    void resumeRun();

signals:
    void conversionFinished();

private:
    void chooseFolder(QLineEdit* field);
    void pollRows();
    void setBusy(bool busy);
    void showMessage(const QString& text);

    QLineEdit* source_;
    QLineEdit* output_;
    QComboBox* landscape_;
    QComboBox* portrait_;
    QButtonGroup* modes_;
    QSlider* quality_;
    QLabel* qualityLabel_;
    QCheckBox* keepSize_;
    QCheckBox* saveBmp_;
    QCheckBox* shrinkCut_;
    QCheckBox* backgroundHeight_;
    QCheckBox* fixedHeight_;
    QLineEdit* heightEdit_;
    QTreeWidget* rows_;
    QPushButton* convert_;
    QPushButton* openOutput_;
    std::vector<QPushButton*> buttons_;
    QTimer* poll_;
    std::function<void(const QString&)> openFolder_;

    std::unique_ptr<PhotoBatch> batch_;
    std::mutex finishedMutex_;
    std::vector<PhotoRow> finished_;  // filled by the workers, emptied by the poll
};

}  // namespace kalimo::ui
