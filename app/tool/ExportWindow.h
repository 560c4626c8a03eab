#pragma once
// The export window "导出视频" with the program's video writer and song decoder, for the windows of
// kalimo-tool that offer it.

#include <filesystem>

class QWidget;

namespace kalimo::tool {

// Opens the export window for `album` (modal); returns when it is closed.
void openExportWindow(const std::filesystem::path& album, QWidget* parent);

}  // namespace kalimo::tool
