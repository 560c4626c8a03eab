#pragma once
// "导出视频": writes a show as a video file with a progress bar; cancelling leaves no file.

#include "tools/ExportJob.h"

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kalimo::ui {

struct ExportServices {
    std::function<std::unique_ptr<VideoWriter>()> makeWriter;
    // The song for an album (its own, else the playlist's); nullptr for a silent video.
    std::function<std::unique_ptr<SongSource>(const std::filesystem::path& album)> openSong;
};

class ExportDialog : public QDialog {
    Q_OBJECT
public:
    // `base` carries the album, program folder and the screensaver settings of the show.
    ExportDialog(ExportOptions base, ExportServices services, QWidget* parent = nullptr);
    ~ExportDialog() override;

private:
    void browse();
    void startExport();
    void poll();
    void reject() override;

    ExportOptions base_;
    ExportServices services_;
    std::unique_ptr<ExportJob> job_;
    QLineEdit* target_ = nullptr;
    QComboBox* size_ = nullptr;
    QComboBox* fps_ = nullptr;
    QComboBox* length_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QTimer* timer_ = nullptr;
};

}  // namespace kalimo::ui
