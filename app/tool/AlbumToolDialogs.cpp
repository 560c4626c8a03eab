// kalimo-tool dialog maker|crop|netmaker|text|albumtools: the album tools' windows alone.
#include "ToolDialog.h"
#include "ExportWindow.h"

#include "ToolApplication.h"

#include "core/AppContext.h"
#include "core/Clock.h"
#include "platform/ExecutablePath.h"
#include "platform/SystemProcess.h"
#include "ui/AlbumMakerDialog.h"
#include "ui/AlbumToolsPage.h"
#include "ui/CropConfiguratorDialog.h"
#include "ui/NetworkAlbumDialog.h"
#include "ui/SceneTextDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>

namespace kalimo::tool {
namespace {

// dialog crop DIR [--select N]
int cropDialog(const std::vector<std::string>& args) {
    QString dir;
    int select = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--select" && i + 1 < args.size()) select = std::atoi(args[++i].c_str());
        else dir = QString::fromStdString(args[i]);
    }
    if (dir.isEmpty()) {
        std::fprintf(stderr, "kalimo-tool: dialog crop needs the photo folder\n");
        return 2;
    }
    ui::CropConfiguratorDialog dialog;
    if (!dialog.openDirectory(dir)) return 1;
    if (select > 0) dialog.selectRow(select - 1);
    dialog.show();
    return dialog.exec() == QDialog::Accepted ? 0 : 1;
}

// dialog maker [--template T] [--photos DIR] [--music F] [--captions F] [--order name|date] [--name NAME]
int makerDialog(const std::vector<std::string>& args) {
    AppContext& ctx = prepareProgramContext();
    // The check role lives in the program beside this tool.
    platform::SystemProcess process(platform::executablePath().parent_path() / "kalimo");
    ui::AlbumMakerDialog dialog(ctx.albumDir, ctx.programDir, process, steadyClock());
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        const QString value = QString::fromStdString(args[i + 1]);
        if (args[i] == "--template") dialog.setTemplate(value);
        else if (args[i] == "--photos") dialog.setPhotoDirectory(value, false);
        else if (args[i] == "--music") dialog.setMusic(value);
        else if (args[i] == "--captions") dialog.setCaptionFile(value);
        else if (args[i] == "--order") dialog.setPhotoOrder(args[i + 1] == "date" ? PhotoOrder::Date : PhotoOrder::Name);
        else if (args[i] == "--name") {
            if (auto* name = dialog.findChild<QLineEdit*>("name")) name->setText(value);
        }
    }
    dialog.show();
    dialog.exec();
    return 0;
}

// dialog netmaker [--template T] [--photos DIR] [--music F] [--name NAME]
int netmakerDialog(const std::vector<std::string>& args) {
    AppContext& ctx = prepareProgramContext();
    ui::NetworkAlbumDialog dialog(ctx.programDir);
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        const char* names[][2] = {{"--template", "template"}, {"--photos", "photoDir"}, {"--music", "music"}, {"--name", "name"}};
        for (auto& n : names)
            if (args[i] == n[0])
                if (auto* edit = dialog.findChild<QLineEdit*>(n[1])) edit->setText(QString::fromStdString(args[i + 1]));
    }
    dialog.show();
    dialog.exec();
    return 0;
}

// dialog text [FILE] [--select N]
int textDialog(const std::vector<std::string>& args) {
    QString file;
    int select = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--select" && i + 1 < args.size()) select = std::atoi(args[++i].c_str());
        else file = QString::fromStdString(args[i]);
    }
    ui::SceneTextDialog dialog;
    if (!file.isEmpty()) dialog.openFile(file);
    if (select > 0) dialog.selectRow(select - 1);
    dialog.show();
    dialog.exec();
    return 0;
}

// dialog albumtools: the "相册制作" page
int pageDialog(const std::vector<std::string>&) {
    ui::AlbumToolsPage page;
    page.setWindowTitle("相册制作");
    QObject::connect(&page, &ui::AlbumToolsPage::exportVideoRequested, &page, [&page] {
        const QString album = QFileDialog::getOpenFileName(&page, QStringLiteral("导出视频"),
                                                           QString::fromStdString(app().albumDir.string()),
                                                           QStringLiteral("相册 (*.sc_ *.SC_)"));
        if (!album.isEmpty()) openExportWindow(album.toStdString(), &page);
    });
    page.resize(640, 400);
    page.show();
    return QApplication::exec();
}

}  // namespace

KALIMO_TOOL_DIALOG("crop", "crop DIR [--select N]  -- the photo crop configurator 生成相册小图配置文件", cropDialog);
KALIMO_TOOL_DIALOG("maker",
                   "maker [--template T] [--photos DIR] [--music F] [--captions F] [--order name|date] [--name NAME]  -- "
                   "the album maker 制作相册屏保",
                   makerDialog);
KALIMO_TOOL_DIALOG("netmaker", "netmaker [--template T] [--photos DIR] [--music F] [--name NAME]  -- the network "
                   "album maker 制作网络相册",
                   netmakerDialog);
KALIMO_TOOL_DIALOG("text", "text [FILE] [--select N]  -- the scene text editor 添加文字", textDialog);
KALIMO_TOOL_DIALOG("albumtools", "albumtools  -- the 相册制作 page with a button per album tool", pageDialog);

}  // namespace kalimo::tool
