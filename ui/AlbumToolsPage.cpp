#include "ui/AlbumToolsPage.h"

#include "ui/WebArea.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace kalimo::ui {

AlbumToolsPage::AlbumToolsPage(QWidget* parent) : QWidget(parent) {
    setObjectName("albumToolsPage");
    setAutoFillBackground(true);
    setStyleSheet("QWidget#albumToolsPage { background: rgb(250, 250, 250); }");
    auto* grid = new QGridLayout(this);
    auto* title = new QLabel("相册制作");
    title->setObjectName("title");
    title->setStyleSheet("font-size: 18px; font-weight: bold;");
    grid->addWidget(title, 0, 0, 1, 2);
    struct Tool {
        const char* name;
        const char* text;
        void (AlbumToolsPage::*signal)();
    } tools[] = {
        {"makeAlbum", "制作相册屏保", &AlbumToolsPage::makeAlbumRequested},
        {"cropTable", "生成相册小图配置文件", &AlbumToolsPage::cropRequested},
        {"networkAlbum", "制作网络相册", &AlbumToolsPage::networkAlbumRequested},
        {"sceneText", "添加文字", &AlbumToolsPage::sceneTextRequested},
        {"photoCaption", "图片字幕", &AlbumToolsPage::photoCaptionRequested},
        {"converter", "图片裁剪精灵", &AlbumToolsPage::converterRequested},
        {"exportVideo", "导出视频", &AlbumToolsPage::exportVideoRequested},
    };
    int i = 0;
    for (const Tool& t : tools) {
        auto* button = new QPushButton(t.text);
        button->setObjectName(t.name);
        button->setMinimumSize(200, 48);
        connect(button, &QPushButton::clicked, this, t.signal);
        grid->addWidget(button, 1 + i / 2, i % 2);
        if (std::string_view(t.name) == "exportVideo") exportButton_ = button;
        ++i;
    }
    grid->setRowStretch(1 + (i + 1) / 2, 1);
    // The tab's web page takes the rest of the page, beside the tool buttons.
    grid->addWidget(new WebArea(this), 0, 2, 2 + (i + 1) / 2, 1);
    grid->setColumnStretch(2, 1);
}

}  // namespace kalimo::ui
