// kalimo-tool dialog theme|icons|thememanager|themepage|programs|addshortcut|search|systempage:
// the theme and shortcut windows alone, with the program's folders and configuration.
#include "ToolDialog.h"

#include "core/AppContext.h"
#include "core/ConfigStore.h"
#include "launcher/ShortcutJobs.h"
#include "launcher/SystemTable.h"
#include "platform/SystemProcess.h"
#include "platform/desktop/LinuxDesktopHook.h"
#include "ui/ImageConverterDialog.h"
#include "ui/PhotoCaptionDialog.h"
#include "ui/ShortcutDialogs.h"
#include "ui/ThemeDialogs.h"

#include <QApplication>

namespace kalimo::tool {
namespace {

using namespace kalimo::ui;

themes::ThemePaths paths() { return themes::themePathsFor(app().programDir, ConfigStore(app().configFile)); }

platform::LinuxDesktopHook& hook() {
    static platform::LinuxDesktopHook instance(platform::LinuxDesktopHook::Options::fromEnvironment());
    return instance;
}

int showTheme(const std::vector<std::string>& args) {
    ThemeMakerDialog dialog(app().programDir, paths(), app().themeDir, hook());
    platform::SystemProcess process;
    dialog.openFolder = [&process](const std::filesystem::path& folder) { process.openUrl(folder.string()); };
    if (!args.empty()) dialog.chooseTemplate(QString::fromStdString(args[0]));
    if (args.size() > 1) dialog.chooseStartPicture(QString::fromStdString(args[1]));
    dialog.show();
    return QApplication::exec();
}

int showIcons(const std::vector<std::string>& args) {
    PhotoIconDialog dialog({});
    if (!args.empty()) dialog.openPhoto(0, QString::fromStdString(args[0]));
    dialog.show();
    return QApplication::exec();
}

int showThemeManager(const std::vector<std::string>&) {
    ThemeManagerDialog dialog(paths(), hook());
    dialog.show();
    return QApplication::exec();
}

int showThemePage(const std::vector<std::string>&) {
    ThemePage page(app().programDir, paths(), app().themeDir, hook());
    page.resize(app().mainWidth, 500);
    page.show();
    return QApplication::exec();
}

struct ShortcutContext {
    ConfigStore config{app().configFile};
    launcher::ShortcutJobs jobs{config, launcher::ShortcutEnvironment::fromEnvironment()};
    platform::SystemProcess process;
    ShortcutContext() { jobs.startThread(); }
};

int showPrograms(const std::vector<std::string>& args) {
    int mode = args.empty() ? 2 : std::atoi(args[0].c_str());
    if (mode < 1 || mode > 3) mode = 2;
    ShortcutContext context;
    std::vector<launcher::ShortcutRecord> system;
    if (mode == 1)
        system = launcher::availableSystemRecords(launcher::pathFinder(launcher::ShortcutEnvironment::fromEnvironment().pathVariable));
    ListManagerDialog dialog(mode, context.config, &context.jobs, system);
    dialog.show();
    return QApplication::exec();
}

int showAddShortcut(const std::vector<std::string>& args) {
    AddShortcutDialog dialog(args.empty() ? 2 : std::atoi(args[0].c_str()));
    dialog.show();
    return QApplication::exec();
}

int showSearch(const std::vector<std::string>&) {
    ShortcutContext context;
    context.jobs.requestSearch();
    ShortcutSearchDialog dialog(context.jobs, "搜索中，请稍候...");
    dialog.show();
    return QApplication::exec();
}

int showSystemPage(const std::vector<std::string>&) {
    ShortcutContext context;
    launcher::markFirstStart(context.config);
    SystemPage::Tools tools;
    tools.themeManager = [] {
        ThemeManagerDialog dialog(paths(), hook());
        dialog.exec();
    };
    tools.imageConverter = [] {
        ImageConverterDialog dialog;
        dialog.exec();
    };
    tools.photoCaptions = [] {
        PhotoCaptionDialog dialog;
        dialog.exec();
    };
    tools.dataFolder = app().dataDir;
    SystemPage page(context.config, context.jobs, context.process, tools);
    page.resize(app().mainWidth, 600);
    page.show();
    return QApplication::exec();
}

}  // namespace

KALIMO_TOOL_DIALOG("theme", "theme [TEMPLATE [START]]  -- 桌面主题安装, the theme maker", showTheme);
KALIMO_TOOL_DIALOG("icons", "icons [PHOTO]  -- 相片图标, the photo-icon editor", showIcons);
KALIMO_TOOL_DIALOG("thememanager", "thememanager  -- 桌面主题管理, the installed themes", showThemeManager);
KALIMO_TOOL_DIALOG("themepage", "themepage  -- the page 主题制作", showThemePage);
KALIMO_TOOL_DIALOG("programs", "programs [1|2|3]  -- 程序管理, the list manager in its mode", showPrograms);
KALIMO_TOOL_DIALOG("addshortcut", "addshortcut [1|2|3]  -- 添加程序快捷方式", showAddShortcut);
KALIMO_TOOL_DIALOG("search", "search  -- the program search window", showSearch);
KALIMO_TOOL_DIALOG("systempage", "systempage  -- the page 系统管理", showSystemPage);

}  // namespace kalimo::tool
