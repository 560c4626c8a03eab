#pragma once
// The photo captions dialog "图片字幕": burns a caption into a photo of a folder; its rules live in
// tools/PhotoCaption. Decoding and saving run off the window's thread.

#include "tools/PhotoCaption.h"

#include <QDialog>

#include <functional>
#include <thread>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QTreeWidget;

namespace kalimo::ui {

class PhotoCaptionDialog : public QDialog {
    Q_OBJECT
public:
    explicit PhotoCaptionDialog(QWidget* parent = nullptr, bool testMode = false);
    ~PhotoCaptionDialog() override;

    // Shows and lists a folder (the album maker passes its photo folder).
    void setDirectory(const QString& dir);
    void selectRow(int row);
    void setFolderOpener(std::function<void(const QString&)> open) { openFolder_ = std::move(open); }
    // Answers of the questions and file choosers, replaceable for scripted use.
    std::function<bool(const QString& question)> ask;
    std::function<QString()> chooseSaveName;

public slots:
    void save();
    void saveAs();
    void preview();

signals:
    void saved(const QString& file);

private:
    CaptionStyle currentStyle() const;
    void listDirectory();
    void showPicture(const QString& file);
    void saveTo(const QString& target);
    void setBusy(bool busy);
    void message(const QString& text);
    // Runs `work` on a helper thread, then `done` back on the window's thread.
    void runAside(std::function<void()> work, std::function<void()> done);

    QLineEdit* directory_;
    QTreeWidget* list_;
    QLabel* picture_;
    QPlainTextEdit* text_;
    QSlider* band_;
    QLabel* bandLabel_;
    QSlider* alpha_;
    QLabel* alphaLabel_;
    QComboBox* size_;
    QPushButton* colourButton_;
    std::uint8_t colour_[3] = {230, 230, 230};
    std::vector<QPushButton*> buttons_;
    QString selected_;
    int selectedWidth_ = 0, selectedHeight_ = 0;
    std::function<void(const QString&)> openFolder_;
    std::thread worker_;
};

}  // namespace kalimo::ui
