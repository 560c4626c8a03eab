#pragma once
// The six kinds of download and the folder each one lands in.

#include "core/AppContext.h"

#include <filesystem>
#include <string>

namespace kalimo {

enum class DownloadKind : int {
    Album = 1,          // "屏保相册"
    AlbumTemplate = 2,  // "相册模板"
    Flash = 3,          // "Flash动画"
    ThemeTemplate = 4,  // "主题模板"
    Wallpaper = 5,      // "墙纸"
    Game = 6,           // "休闲游戏"
};

inline bool validDownloadKind(int kind) { return kind >= 1 && kind <= 6; }

// The kind of a queue entry "KIND,URL,NAME": its first field without the blanks around it, in
// digits only, 1–6; 0 for anything else. The queue and the download manager read it alike.
int downloadKindOf(const std::string& entry);

// The entry as it is queued: the kind without blanks around it, the rest as given.
std::string normalizedDownloadEntry(const std::string& entry);

// Name shown in the task list; empty for a kind outside 1–6.
std::string downloadKindName(int kind);

// Folder a kind is saved into; empty for a kind outside 1–6.
std::filesystem::path downloadKindFolder(const AppContext& ctx, int kind);

// A file name taken from a web page may only name a new file or an existing regular file inside
// `folder`: empty, ".", "..", a separator ('/' or '\'), a control character or the name of an
// existing folder is refused.
bool acceptableDownloadName(const std::string& name, const std::filesystem::path& folder);

}  // namespace kalimo
