#pragma once
// The main window's "相册制作" page until its web content exists: one button per album tool. The
// page only asks; whoever hosts it opens the windows (so that the video export window, built
// elsewhere, plugs into its button the same way).

#include <QWidget>

class QPushButton;

namespace kalimo::ui {

class AlbumToolsPage : public QWidget {
    Q_OBJECT
public:
    explicit AlbumToolsPage(QWidget* parent = nullptr);

    QPushButton* exportButton() const { return exportButton_; }

signals:
    void makeAlbumRequested();        // "制作相册屏保"
    void cropRequested();             // "生成相册小图配置文件"
    void networkAlbumRequested();     // "制作网络相册"
    void sceneTextRequested();        // "添加文字"
    void photoCaptionRequested();     // "图片字幕"
    void converterRequested();        // "图片裁剪精灵"
    void exportVideoRequested();      // "导出视频"

private:
    QPushButton* exportButton_ = nullptr;
};

}  // namespace kalimo::ui
