#pragma once
// The main window's pages besides the screensaver page: "相册制作" with the album tools, "主题制作"
// and "系统管理", with the windows they open.

#include "core/AppContext.h"
#include "core/Process.h"

#include <filesystem>

class QWidget;

namespace kalimo {

// The page's content for the main window, or null for a page that has none of its own yet.
// `toolProgram` is kalimo-tool beside the program: the video export runs in it, so that a long
// export never holds up the main program.
QWidget* makeMainPage(int page, QWidget* parent, AppContext& ctx, Process& process,
                      const std::filesystem::path& toolProgram);

}  // namespace kalimo
