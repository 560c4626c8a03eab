// kalimo-tool dialog convert|caption: the image converter and the photo captions windows alone.
#include "ToolDialog.h"

#include "platform/SystemProcess.h"
#include "ui/ImageConverterDialog.h"
#include "ui/PhotoCaptionDialog.h"

#include <QApplication>
#include <QPlainTextEdit>

#include <cstdio>
#include <cstdlib>

namespace kalimo::tool {
namespace {

// dialog convert [SRC [OUT]] [--mode album|web|custom] [--hidden-options] [--start]
int convertDialog(const std::vector<std::string>& args) {
    std::vector<std::string> dirs;
    bool hidden = false, start = false;
    ConvertMode mode = ConvertMode::Custom;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--hidden-options") hidden = true;
        else if (args[i] == "--start") start = true;
        else if (args[i] == "--mode" && i + 1 < args.size()) {
            const std::string& m = args[++i];
            mode = m == "album" ? ConvertMode::Album : m == "web" ? ConvertMode::WebPreview : ConvertMode::Custom;
        } else dirs.push_back(args[i]);
    }
    ui::ImageConverterDialog dialog(nullptr, hidden);
    platform::SystemProcess process;
    dialog.setFolderOpener([&](const QString& folder) { process.openUrl(folder.toStdString()); });
    if (!dirs.empty()) dialog.setSourceDir(QString::fromStdString(dirs[0]));
    if (dirs.size() > 1) dialog.setOutputDir(QString::fromStdString(dirs[1]));
    dialog.setMode(mode);
    dialog.show();
    if (start) QMetaObject::invokeMethod(&dialog, &ui::ImageConverterDialog::startConversion, Qt::QueuedConnection);
    dialog.exec();
    return 0;
}

// dialog caption [DIR] [--select N] [--text TEXT] [--test-mode]
int captionDialog(const std::vector<std::string>& args) {
    QString dir, text;
    int select = 0;
    bool testMode = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--test-mode") testMode = true;
        else if (args[i] == "--select" && i + 1 < args.size()) select = std::atoi(args[++i].c_str());
        else if (args[i] == "--text" && i + 1 < args.size()) text = QString::fromStdString(args[++i]);
        else dir = QString::fromStdString(args[i]);
    }
    ui::PhotoCaptionDialog dialog(nullptr, testMode);
    platform::SystemProcess process;
    dialog.setFolderOpener([&](const QString& folder) { process.openUrl(folder.toStdString()); });
    if (!dir.isEmpty()) dialog.setDirectory(dir);
    if (select > 0) dialog.selectRow(select - 1);
    if (!text.isEmpty()) {
        if (auto* edit = dialog.findChild<QPlainTextEdit*>("text")) edit->setPlainText(text);
    }
    dialog.show();
    dialog.exec();
    return 0;
}

}  // namespace

KALIMO_TOOL_DIALOG("convert",
                   "convert [SRC [OUT]] [--mode album|web|custom] [--hidden-options] [--start]  -- the image "
                   "converter 图片裁剪精灵",
                   convertDialog);
KALIMO_TOOL_DIALOG("caption", "caption [DIR] [--select N] [--text TEXT] [--test-mode]  -- the photo captions 图片字幕",
                   captionDialog);

}  // namespace kalimo::tool
