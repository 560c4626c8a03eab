// The converter and captions windows driven through their controls, offscreen.
#include "ui/ImageConverterDialog.h"
#include "ui/PhotoCaptionDialog.h"

#include "platform/JpegCodec.h"
#include "support/TempDir.h"
#include "support/Application.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace kalimo::ui {
namespace {

namespace fs = std::filesystem;

void writePhoto(const fs::path& file, int w, int h) {
    std::vector<std::uint8_t> rgb(std::size_t(w) * h * 3, 90);
    std::vector<std::uint8_t> jpg;
    jpeg::encode(rgb.data(), w, h, std::ptrdiff_t(w) * 3, jpeg::PixelOrder::Rgb, 80, jpg);
    test::writeBytes(file, std::vector<unsigned char>(jpg.begin(), jpg.end()));
}

// Closes every message box as it appears and keeps its text.
struct MessageCatcher {
    QStringList texts;
    QTimer timer;
    MessageCatcher() {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    texts << box->text();
                    box->accept();
                }
        });
        timer.start(20);
    }
};

TEST(PhotoDialogs, ConverterFillsRowsFromWorkersAndReportsTheEnd) {
    test::application<QApplication>();
    test::TempDir temp;
    fs::create_directories(temp / "src");
    writePhoto(temp / "src" / "a.jpg", 1600, 1200);
    writePhoto(temp / "src" / "b.JPG", 800, 600);
    ImageConverterDialog dialog;
    dialog.setSourceDir(QString::fromStdString((temp / "src").string()));
    dialog.setOutputDir(QString::fromStdString((temp / "out").string()));
    dialog.setMode(ConvertMode::Album);
    dialog.show();
    MessageCatcher messages;
    dialog.findChild<QPushButton*>("convert")->click();
    EXPECT_FALSE(dialog.findChild<QPushButton*>("convert")->isEnabled());
    ASSERT_TRUE(test::pumpUntil([&] { return messages.texts.contains("转换完成！"); }, 20000));
    auto* rows = dialog.findChild<QTreeWidget*>("rows");
    ASSERT_EQ(rows->topLevelItemCount(), 2);
    EXPECT_EQ(rows->topLevelItem(0)->text(2), "1600 * 1200");
    EXPECT_EQ(rows->topLevelItem(0)->text(3), "1024 * 768");
    EXPECT_EQ(rows->topLevelItem(0)->text(4), "√");
    EXPECT_EQ(rows->topLevelItem(1)->text(4), "X");
    EXPECT_TRUE(dialog.findChild<QPushButton*>("convert")->isEnabled());
    EXPECT_TRUE(fs::exists(temp / "out" / "T__a.jpg"));  // album mode: named as album photos

    dialog.setOutputDir(QString::fromStdString((temp / "src").string()));
    dialog.findChild<QPushButton*>("convert")->click();
    ASSERT_TRUE(test::pumpUntil([&] { return messages.texts.contains("输出目录不能与图片目录相同!"); }, 20000));
}

TEST(PhotoDialogs, CaptionSavesAsANewFileAndClearsTheText) {
    test::application<QApplication>();
    test::TempDir temp;
    writePhoto(temp / "a.jpg", 1024, 768);
    PhotoCaptionDialog dialog;
    dialog.setDirectory(QString::fromStdString(temp.path().string()));
    dialog.chooseSaveName = [&] { return QString::fromStdString((temp / "b").string()); };
    dialog.show();
    MessageCatcher messages;
    dialog.findChild<QPushButton*>("saveAs")->click();
    ASSERT_TRUE(test::pumpUntil([&] { return !messages.texts.isEmpty(); }, 20000));
    EXPECT_EQ(messages.texts.takeFirst(), "请选择需要添加字幕的图片！");

    dialog.selectRow(0);
    dialog.findChild<QPlainTextEdit*>("text")->setPlainText("春天的花");
    ASSERT_TRUE(test::pumpUntil([&] { return dialog.findChild<QPushButton*>("saveAs")->isEnabled(); }, 20000));
    dialog.findChild<QPushButton*>("saveAs")->click();
    ASSERT_TRUE(test::pumpUntil([&] { return !messages.texts.isEmpty(); }, 20000));
    EXPECT_EQ(messages.texts.takeFirst(), "操作成功！");
    EXPECT_TRUE(fs::exists(temp / "b.jpg"));
    EXPECT_TRUE(dialog.findChild<QPlainTextEdit*>("text")->toPlainText().isEmpty());
}

}  // namespace
}  // namespace kalimo::ui
