// The theme and shortcut windows forward to their rules: choosing, installing, listing,
// confirming, the search window's end after a cancel, and the system page's buttons.
#include "../themes/ThemeFixture.h"

#include "core/ConfigStore.h"
#include "core/Process.h"
#include "launcher/ShortcutJobs.h"
#include "themes/ThemeNames.h"
#include "ui/ShortcutDialogs.h"
#include "ui/ThemeDialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace kalimo::test {
namespace {

namespace fs = std::filesystem;

QApplication& qtApp() {
    static int argc = 1;
    static char name[] = "kalimo_ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

struct Messages {
    std::vector<QString> texts;
    ui::MessageSink sink() {
        return [this](QWidget*, const QString& text) { texts.push_back(text); };
    }
};

TEST(ThemeWindows, MakerChoosesInstallsAndTheListsShowTheTheme) {
    qtApp();
    TempDir dir;
    writeBytes(dir / "t.Theme_", themeBytes());
    writeBytes(dir / "bad.Theme_", Bytes(12000, 0));
    themes::ThemePaths paths{dir / "Windows", dir / "work", true, {}};
    themes::RecordingDesktopHook hook;
    Messages messages;
    ui::ThemeMakerDialog maker(dir.path(), paths, dir.path(), hook);
    maker.message = messages.sink();
    auto* name = maker.findChild<QLineEdit*>("name");
    auto* offset = maker.findChild<QSlider*>("startOffset");
    auto* icons = maker.findChild<QPushButton*>("photoIcons");
    ASSERT_TRUE(name && offset && icons);
    EXPECT_FALSE(icons->isEnabled());
    EXPECT_EQ(maker.findChild<QLineEdit*>("wallpaper")->text(), "缺省");

    EXPECT_FALSE(maker.install());
    maker.chooseTemplate(QString::fromStdString((dir / "bad.Theme_").string()));
    maker.chooseTemplate(QString::fromStdString((dir / "t.Theme_").string()));
    EXPECT_EQ(messages.texts, (std::vector<QString>{"请选择正确的主题模板文件!", "主题文件格式错误!"}));
    EXPECT_EQ(name->text(), "春天");
    EXPECT_TRUE(icons->isEnabled());
    EXPECT_TRUE(offset->isEnabled());
    EXPECT_EQ(offset->value(), 50);
    EXPECT_EQ(offset->pageStep(), 5);

    name->setText("山水");
    ASSERT_TRUE(maker.install());
    ASSERT_EQ(hook.applied.size(), 1u);
    EXPECT_EQ(hook.applied[0].iconThemeId, "Kalimo-山水");
    EXPECT_FALSE(fs::exists(dir / "tmpTheme.ini"));

    ui::ThemeManagerDialog manager(paths, hook);
    QTreeWidget* list = manager.themes()->list();
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "  1");
    EXPECT_EQ(list->topLevelItem(0)->text(1), "山水");
    EXPECT_EQ(list->headerItem()->text(1), "主题");
    list->setCurrentItem(list->topLevelItem(0));
    manager.themes()->deleteSelected();
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_EQ(hook.removed, std::vector<std::string>{"Kalimo-山水"});
    // The desktop shows its own wallpaper again.
    EXPECT_EQ(hook.look.wallpaper, "/home/user/own.jpg");
}

TEST(ShortcutWindows, ListManagerConfirmsAndSearchWindowEndsAfterACancel) {
    qtApp();
    TempDir dir;
    ConfigStore config(dir / "cfty.xl");
    launcher::writeSection(config, launcher::kUserSection, {"A,/a,0,0,0,0", "B,/b,0,0,0,0"});
    launcher::ShortcutEnvironment env;
    env.applicationFolders = {dir / "apps"};
    launcher::ShortcutJobs jobs(config, env);

    ui::ListManagerDialog manager(2, config, &jobs, {});
    EXPECT_EQ(manager.windowTitle(), "程序快捷方式管理");
    QTreeWidget* rows = manager.list();
    ASSERT_EQ(rows->topLevelItemCount(), 2);
    rows->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    manager.confirm();
    EXPECT_EQ(launcher::readSectionTexts(config, launcher::kUserSection), std::vector<std::string>{"B,/b,0,0,0,0"});

    ASSERT_TRUE(jobs.requestSearch());
    ui::ShortcutSearchDialog search(jobs, "搜索中，请稍候...");
    search.cancel();
    jobs.startThread();
    search.exec();  // closes by itself once the worker reports the end
    jobs.stopThread();
    EXPECT_TRUE(jobs.finished());
}

TEST(ShortcutWindows, SystemPageBuildsTheDriveListOnceAndLaunches) {
    qtApp();
    TempDir dir;
    ConfigStore config(dir / "cfty.xl");
    launcher::markFirstStart(config);
    writeText(dir / "mountinfo", "21 1 8:2 / / rw - ext4 /dev/sda2 rw\n");
    launcher::ShortcutEnvironment env;
    env.mountinfo = dir / "mountinfo";
    env.byLabelDir = dir / "none";
    env.documents = dir.path();
    launcher::ShortcutJobs jobs(config, env);
    jobs.startThread();
    RecordingProcess process;
    ui::SystemPage page(config, jobs, process, {});
    page.resize(800, 600);
    page.show();
    page.hide();
    page.show();
    jobs.stopThread();
    EXPECT_EQ(launcher::readSectionTexts(config, launcher::kDocumentSection).size(), 2u);
    auto* drive = page.findChild<QToolButton*>("shortcut3_1");
    ASSERT_TRUE(drive);
    EXPECT_EQ(drive->text(), "系统盘");
    drive->click();
    ASSERT_EQ(process.calls.size(), 1u);
    EXPECT_EQ(process.calls[0].kind, "open");
    EXPECT_EQ(process.calls[0].args, std::vector<std::string>{"/"});
}

}  // namespace
}  // namespace kalimo::test
