// Qt's own texts inside the program's Chinese windows: button boxes and the file chooser.
#include "ui/QtTranslations.h"
#include "support/Application.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace kalimo::ui {
namespace {

TEST(QtTranslations, QtButtonsAndTheFileChooserReadInChinese) {
    QApplication* qt = &test::application<QApplication>();
    ASSERT_TRUE(installQtTranslations(*qt)) << "qt6-translations-l10n is not installed";
    EXPECT_TRUE(installQtTranslations(*qt));  // a second call adds nothing

    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Open);
    EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text(), "确定");
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), "取消");
    EXPECT_EQ(box.button(QDialogButtonBox::Open)->text(), "打开");

    QFileDialog chooser(nullptr, "音乐文件");
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    auto* lookIn = chooser.findChild<QLabel*>("lookInLabel");
    ASSERT_NE(lookIn, nullptr);
    EXPECT_FALSE(lookIn->text().contains("Look in")) << lookIn->text().toStdString();
}

}  // namespace
}  // namespace kalimo::ui
