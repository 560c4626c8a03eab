#pragma once
// The main window's pages besides the screensaver page: "相册制作" with the album tools, "主题制作"
// and "系统管理", with the windows they open.

#include "core/AppContext.h"
#include "core/Process.h"
#include "launcher/ContentSite.h"

#include <filesystem>
#include <functional>

class QWidget;

namespace kalimo {

// The page's content for the main window, or null for a page that has none of its own yet.
// `toolProgram` is kalimo-tool beside the program: the video export runs in it, so that a long
// export never holds up the main program.
QWidget* makeMainPage(int page, QWidget* parent, AppContext& ctx, Process& process,
                      const std::filesystem::path& toolProgram);

// Does what a page's "kalimo:" link asked for (already checked by parsePageAction): the
// wallpaper through the theme maker's desktop hook, an album tool, the theme maker, a folder.
// `previewAlbum` plays an album as the screensaver page's preview does.
void runPageAction(const launcher::PageAction& action, QWidget* parent, AppContext& ctx, Process& process,
                   const std::function<void(const std::filesystem::path& album)>& previewAlbum);

}  // namespace kalimo
