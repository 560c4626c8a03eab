// The theme and shortcut windows forward to their rules: choosing, installing, listing,
// confirming, the search window's end after a cancel, and the system page's buttons.
#include "../themes/ThemeFixture.h"

#include "core/ConfigStore.h"
#include "core/Process.h"
#include "launcher/ShortcutJobs.h"
#include "platform/SystemProcess.h"
#include "themes/ThemeNames.h"
#include "ui/ShortcutDialogs.h"
#include "ui/ThemeDialogs.h"
#include "support/Application.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace kalimo::test {
namespace {

namespace fs = std::filesystem;

struct Messages {
    std::vector<QString> texts;
    ui::MessageSink sink() {
        return [this](QWidget*, const QString& text) { texts.push_back(text); };
    }
};

TEST(ThemeWindows, MakerChoosesInstallsAndTheListsShowTheTheme) {
    test::application<QApplication>();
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
    test::application<QApplication>();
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
    test::application<QApplication>();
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

// The way a user takes: "搜索已安装程序" lists a terminal program of no known ID, the user ticks it
// and confirms, and its button on the system page starts it in the terminal found on PATH.
TEST(ShortcutWindows, SearchedTerminalProgramStartsInATerminal) {
    test::application<QApplication>();
    TempDir dir;
    const fs::path apps = dir / "share/applications";
    const fs::path bin = dir / "bin";
    fs::create_directories(apps);
    fs::create_directories(bin);
    // The stub terminal writes the arguments it was given, one a line.
    // (Shell built-ins only: PATH holds nothing but these stubs.)
    writeText(bin / "xterm", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + (dir / "xterm.args").string() + "\"\n");
    writeText(bin / "htop", "#!/bin/sh\n");
    for (const char* f : {"xterm", "htop"}) fs::permissions(bin / f, fs::perms::owner_all);
    writeText(apps / "htop.desktop",
              "[Desktop Entry]\nType=Application\nName=Htop\nName[zh_CN]=进程查看器\nIcon=no-such-icon\nTerminal=true\nExec=htop --sort-key PERCENT_CPU\n");
    writeText(apps / "hidden.desktop", "[Desktop Entry]\nType=Application\nName=Hidden\nExec=htop\nNoDisplay=true\n");

    ConfigStore config(dir / "cfty.xl");
    launcher::ShortcutEnvironment env;
    env.applicationFolders = {apps};
    env.pathVariable = bin.string();
    launcher::ShortcutJobs jobs(config, env);
    jobs.startThread();
    {
        ui::ListManagerDialog manager(2, config, &jobs, {});
        manager.search();
        QTreeWidget* rows = manager.list();
        ASSERT_EQ(rows->topLevelItemCount(), 1);
        EXPECT_EQ(rows->topLevelItem(0)->text(1), "进程查看器");
        EXPECT_EQ(rows->topLevelItem(0)->checkState(0), Qt::Unchecked);  // offered, not yet chosen
        rows->topLevelItem(0)->setCheckState(0, Qt::Checked);
        manager.confirm();
    }
    jobs.stopThread();
    ASSERT_EQ(launcher::readSectionTexts(config, launcher::kUserSection).size(), 1u);

    platform::SystemProcess process;
    ui::SystemPage page(config, jobs, process, {});
    page.rebuild();
    auto* button = page.findChild<QToolButton*>("shortcut2_1");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), "进程查看器");
    EXPECT_FALSE(button->icon().isNull());  // a generic one for an icon no theme has
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", bin.string().c_str());
    button->click();
    qputenv("PATH", savedPath);
    QElapsedTimer clock;
    clock.start();
    const std::string expected = "-e\nhtop\n--sort-key\nPERCENT_CPU\n";
    while ((!fs::exists(dir / "xterm.args") || readText(dir / "xterm.args") != expected) && clock.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_EQ(readText(dir / "xterm.args"), expected);
}

}  // namespace
}  // namespace kalimo::test
