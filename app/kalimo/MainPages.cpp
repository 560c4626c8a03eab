#include "MainPages.h"

#include "core/Clock.h"
#include "core/ConfigStore.h"
#include "core/Settings.h"
#include "launcher/ShortcutJobs.h"
#include "platform/desktop/LinuxDesktopHook.h"
#include "themes/ThemeLibrary.h"
#include "ui/AlbumMakerDialog.h"
#include "ui/AlbumToolsPage.h"
#include "ui/CropConfiguratorDialog.h"
#include "ui/ImageConverterDialog.h"
#include "ui/NetworkAlbumDialog.h"
#include "ui/PhotoCaptionDialog.h"
#include "ui/SceneTextDialog.h"
#include "ui/ShortcutDialogs.h"
#include "ui/ThemeDialogs.h"
#include "ui/OpenNotice.h"

#include <QFileDialog>
#include <QMessageBox>

namespace kalimo {

MainPageServices::MainPageServices(const AppContext& ctx) : shortcutConfig_(ctx.configFile) {}

MainPageServices::~MainPageServices() {
    if (!shortcutJobs_) return;
    shortcutJobs_->cancel();
    shortcutJobs_->stopThread();
}

platform::LinuxDesktopHook& MainPageServices::desktopHook() {
    if (!desktopHook_)
        desktopHook_ = std::make_unique<platform::LinuxDesktopHook>(platform::LinuxDesktopHook::Options::fromEnvironment());
    return *desktopHook_;
}

launcher::ShortcutJobs& MainPageServices::shortcutJobs() {
    if (!shortcutJobs_) {
        shortcutJobs_ = std::make_unique<launcher::ShortcutJobs>(shortcutConfig_, launcher::ShortcutEnvironment::fromEnvironment());
        shortcutJobs_->startThread();
    }
    return *shortcutJobs_;
}

namespace {

template <typename Dialog, typename... Args>
void runDialog(QWidget* parent, Args&&... args) {
    Dialog dialog(std::forward<Args>(args)..., parent);
    dialog.exec();
}

QWidget* albumToolsPage(QWidget* parent, AppContext& ctx, Process& process, const std::filesystem::path& toolProgram) {
    auto* page = new ui::AlbumToolsPage(parent);
    QObject::connect(page, &ui::AlbumToolsPage::makeAlbumRequested, page, [page, &ctx, &process] {
        ui::AlbumMakerDialog dialog(ctx.albumDir, ctx.programDir, process, steadyClock(), page);
        dialog.exec();
    });
    QObject::connect(page, &ui::AlbumToolsPage::cropRequested, page, [page] {
        const QString dir = QFileDialog::getExistingDirectory(page, QStringLiteral("选择相片目录"));
        if (dir.isEmpty()) return;
        ui::CropConfiguratorDialog dialog(page);
        if (dialog.openDirectory(dir)) dialog.exec();
    });
    QObject::connect(page, &ui::AlbumToolsPage::networkAlbumRequested, page,
                     [page, &ctx] { runDialog<ui::NetworkAlbumDialog>(page, ctx.programDir); });
    QObject::connect(page, &ui::AlbumToolsPage::sceneTextRequested, page, [page] { runDialog<ui::SceneTextDialog>(page); });
    QObject::connect(page, &ui::AlbumToolsPage::photoCaptionRequested, page,
                     [page] { runDialog<ui::PhotoCaptionDialog>(page); });
    QObject::connect(page, &ui::AlbumToolsPage::converterRequested, page, [page, &ctx] {
        // TEST_FUNCTION_FLAG shows the options the program sets but users never see.
        ui::ImageConverterDialog dialog(page, Settings(ctx.configFile).testFunctions());
        dialog.exec();
    });
    QObject::connect(page, &ui::AlbumToolsPage::exportVideoRequested, page, [page, &ctx, &process, toolProgram] {
        const QString album = QFileDialog::getOpenFileName(page, QStringLiteral("导出视频"),
                                                           QString::fromStdString(ctx.albumDir.string()),
                                                           QStringLiteral("相册 (*.sc_ *.SC_)"));
        if (!album.isEmpty()) process.startProgram(toolProgram.string(), {"dialog", "export", album.toStdString()});
    });
    return page;
}

QWidget* systemPage(QWidget* parent, AppContext& ctx, Process& process, MainPageServices& services) {
    ui::SystemPage::Tools tools;
    tools.albumMaker = [&ctx, &process, parent] {
        ui::AlbumMakerDialog dialog(ctx.albumDir, ctx.programDir, process, steadyClock(), parent->window());
        dialog.exec();
    };
    tools.themeManager = [&ctx, &services, parent] {
        ui::ThemeManagerDialog dialog(themes::themePathsFor(ctx.programDir, ConfigStore(ctx.configFile)), services.desktopHook(),
                                      parent->window());
        dialog.exec();
    };
    tools.imageConverter = [parent, &ctx] {
        ui::ImageConverterDialog dialog(parent->window(), Settings(ctx.configFile).testFunctions());
        dialog.exec();
    };
    tools.photoCaptions = [parent] { runDialog<ui::PhotoCaptionDialog>(parent->window()); };
    tools.dataFolder = ctx.dataDir;
    return new ui::SystemPage(services.shortcutConfig(), services.shortcutJobs(), process, tools, parent);
}

}  // namespace

QWidget* makeMainPage(int page, QWidget* parent, AppContext& ctx, Process& process, MainPageServices& services,
                      const std::filesystem::path& toolProgram) {
    switch (page) {
        case 2: return albumToolsPage(parent, ctx, process, toolProgram);
        case 3:
            return new ui::ThemePage(ctx.programDir, themes::themePathsFor(ctx.programDir, ConfigStore(ctx.configFile)),
                                     ctx.themeDir, services.desktopHook(), parent);
        case 5: return systemPage(parent, ctx, process, services);
        default: return nullptr;
    }
}

void runPageAction(const launcher::PageAction& action, QWidget* parent, AppContext& ctx, Process& process,
                   MainPageServices& services,
                   const std::function<void(const std::filesystem::path& album)>& previewAlbum) {
    using launcher::AlbumTool;
    using launcher::PageActionKind;
    QWidget* window = parent ? parent->window() : nullptr;
    switch (action.kind) {
        case PageActionKind::SetWallpaper: {
            themes::ThemeApplyRequest request;
            request.wallpaper = action.file;
            const themes::ApplyReport report = services.desktopHook().apply(request);
            if (!report.ok) {
                QMessageBox box(QMessageBox::Warning, "提示",
                                QString::fromStdString("设置桌面墙纸失败。\n\n" + report.message), QMessageBox::Ok, window);
                box.setObjectName("noticeBox");
                box.exec();
            }
            break;
        }
        case PageActionKind::OpenTool:
            switch (action.tool) {
                case AlbumTool::AlbumMaker: {
                    ui::AlbumMakerDialog dialog(ctx.albumDir, ctx.programDir, process, steadyClock(), window);
                    if (!action.file.empty()) dialog.setTemplate(QString::fromStdString(action.file.string()));
                    dialog.exec();
                    break;
                }
                case AlbumTool::NetworkAlbum: runDialog<ui::NetworkAlbumDialog>(window, ctx.programDir); break;
                case AlbumTool::PhotoConverter: {
                    ui::ImageConverterDialog dialog(window, Settings(ctx.configFile).testFunctions());
                    dialog.exec();
                    break;
                }
                case AlbumTool::Captions: runDialog<ui::PhotoCaptionDialog>(window); break;
                case AlbumTool::SceneText: runDialog<ui::SceneTextDialog>(window); break;
                case AlbumTool::CropTable: {
                    const QString dir = QFileDialog::getExistingDirectory(window, QStringLiteral("选择相片目录"));
                    if (dir.isEmpty()) break;
                    ui::CropConfiguratorDialog dialog(window);
                    if (dialog.openDirectory(dir)) dialog.exec();
                    break;
                }
            }
            break;
        case PageActionKind::PlayAlbum:
            if (previewAlbum) previewAlbum(action.file);
            break;
        case PageActionKind::OpenThemeMaker: {
            const themes::ThemePaths paths = themes::themePathsFor(ctx.programDir, ConfigStore(ctx.configFile));
            const std::filesystem::path folder = action.file.empty() ? ctx.themeDir : action.file.parent_path();
            ui::ThemeMakerDialog maker(ctx.programDir, paths, folder, services.desktopHook(), window);
            maker.exec();
            break;
        }
        case PageActionKind::OpenFolder:
            ui::openOrTell(window, action.file.string(), [&process](const std::string& t) { return process.openUrl(t); });
            break;
    }
}

}  // namespace kalimo
