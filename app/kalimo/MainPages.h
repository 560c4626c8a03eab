#pragma once
// The main window's pages besides the screensaver page: "相册制作" with the album tools, "主题制作"
// and "系统管理", with the windows they open.

#include "core/AppContext.h"
#include "core/ConfigStore.h"
#include "core/Process.h"
#include "launcher/ContentSite.h"

#include <filesystem>
#include <functional>
#include <memory>

class QWidget;

namespace kalimo {

namespace launcher {
class ShortcutJobs;
}
namespace platform {
class LinuxDesktopHook;
}

// What the pages keep for the life of the main window, each made at its first use: the desktop
// hook of the theme pages and the wallpaper links, and the system page's settings store with its
// search worker. Goes after the window: the pages hold references to these.
class MainPageServices {
public:
    explicit MainPageServices(const AppContext& ctx);
    // A search under way is cancelled, then the worker is stopped and joined.
    ~MainPageServices();
    MainPageServices(const MainPageServices&) = delete;
    MainPageServices& operator=(const MainPageServices&) = delete;

    platform::LinuxDesktopHook& desktopHook();
    ConfigStore& shortcutConfig() { return shortcutConfig_; }
    // Started with the system page's first opening.
    launcher::ShortcutJobs& shortcutJobs();

private:
    ConfigStore shortcutConfig_;
    std::unique_ptr<platform::LinuxDesktopHook> desktopHook_;
    std::unique_ptr<launcher::ShortcutJobs> shortcutJobs_;
};

// The page's content for the main window, or null for a page that has none of its own yet.
// `toolProgram` is kalimo-tool beside the program: the video export runs in it, so that a long
// export never holds up the main program.
QWidget* makeMainPage(int page, QWidget* parent, AppContext& ctx, Process& process, MainPageServices& services,
                      const std::filesystem::path& toolProgram);

// Does what a page's "kalimo:" link asked for (already checked by parsePageAction): the
// wallpaper through the theme maker's desktop hook, an album tool, the theme maker, a folder.
// `previewAlbum` plays an album as the screensaver page's preview does.
void runPageAction(const launcher::PageAction& action, QWidget* parent, AppContext& ctx, Process& process,
                   MainPageServices& services,
                   const std::function<void(const std::filesystem::path& album)>& previewAlbum);

}  // namespace kalimo
