#include "themes/ThemeInstaller.h"

#include "core/TextCodec.h"
#include "themes/PhotoIcon.h"
#include "themes/StartPage.h"
#include "themes/ThemeDescription.h"
#include "themes/ThemeNames.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace kalimo::themes {

namespace fs = std::filesystem;

namespace {

InstallResult failure(std::string message) {
    InstallResult result;
    result.message = std::move(message);
    return result;
}

// A unique hidden name beside `target`, for building or parking a theme folder:
// ".NAME.WHAT-PID-COUNT". clearDeadTemporaries knows the pattern.
fs::path besideName(const fs::path& target, const char* what) {
    static std::atomic<unsigned> counter{0};
    return target.parent_path() / ("." + target.filename().string() + "." + what + "-" + std::to_string(::getpid()) +
                                   "-" + std::to_string(counter++));
}

// The process id of a ".NAME.WHAT-PID-COUNT" entry with WHAT one of ours, or 0.
long temporaryOwner(const std::string& name, std::string& what, std::string& target) {
    if (name.size() < 2 || name[0] != '.') return 0;
    const std::size_t lastDash = name.rfind('-');
    if (lastDash == std::string::npos || lastDash + 1 == name.size()) return 0;
    const std::size_t pidDash = name.rfind('-', lastDash - 1);
    if (pidDash == std::string::npos || pidDash + 1 == lastDash) return 0;
    for (std::size_t i = pidDash + 1; i < name.size(); ++i)
        if (i != lastDash && (name[i] < '0' || name[i] > '9')) return 0;
    const std::size_t dot = name.rfind('.', pidDash);
    if (dot == std::string::npos || dot == 0) return 0;
    what = name.substr(dot + 1, pidDash - dot - 1);
    if (what != "new" && what != "old" && what != "theme") return 0;
    target = name.substr(1, dot - 1);
    if (lastDash - pidDash - 1 > 9) return 0;
    return std::stol(name.substr(pidDash + 1, lastDash - pidDash - 1));
}

// Builds and swaps of installs that were killed: a half-built folder or description is removed; a
// parked old theme whose replacement never arrived is put back.
void clearDeadTemporaries(const fs::path& T) {
    std::error_code ec;
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(T, ec), end; !ec && it != end; it.increment(ec)) stale.push_back(it->path());
    for (const fs::path& entry : stale) {
        std::string what, target;
        // A description killed mid-write also has the file writer's own temporary suffix.
        std::string name = entry.filename().string();
        if (const std::size_t writer = name.find(".tmp-"); writer != std::string::npos) name.resize(writer);
        const long pid = temporaryOwner(name, what, target);
        if (pid <= 0 || pid == long(::getpid())) continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to judge
        std::error_code local;
        if (fs::is_symlink(fs::symlink_status(entry, local))) continue;
        if (what == "old" && name == entry.filename().string() && !fs::exists(fs::symlink_status(T / target, local))) {
            fs::rename(entry, T / target, local);
            if (!local) continue;
        }
        fs::remove_all(entry, local);
    }
}

// Why writing `what` failed, in words for the user.
std::string writeFailure(const fs::path& what, int error) {
    std::string reason;
    switch (error) {
    case ENOSPC: reason = "磁盘空间不足"; break;
    case EDQUOT: reason = "超出磁盘配额"; break;
    case EACCES: case EPERM: reason = "没有写入权限"; break;
    case EROFS: reason = "磁盘只读"; break;
    case EEXIST: case ENOTDIR: case EISDIR: reason = "同名的文件或文件夹已存在"; break;
    case ENAMETOOLONG: reason = "文件名太长"; break;
    case EIO: reason = "磁盘读写错误"; break;
    case EFBIG: reason = "文件超出系统允许的大小"; break;
    default: reason = "系统错误 " + std::to_string(error); break;
    }
    return "写入主题失败：" + what.string() + "（" + reason + "）";
}

// The error number behind a reason writeFileAtomic gave.
int errorOf(const std::string& why) {
    for (int e : {ENOSPC, EDQUOT, EACCES, EPERM, EROFS, EEXIST, ENOTDIR, EISDIR, ENAMETOOLONG, EIO, EFBIG})
        if (why == platform::systemReason(e)) return e;
    return EIO;
}

// A path inside the folder being built as the user will know it: inside the theme's own folder.
struct Shown {
    fs::path building, final;
    fs::path operator()(const fs::path& path) const {
        if (building.empty()) return path;
        const fs::path relative = path.lexically_relative(building);
        return relative.empty() || *relative.begin() == ".." ? path : (final / relative).lexically_normal();
    }
};

bool writeOne(const fs::path& file, const std::uint8_t* data, std::size_t size, std::string& error,
              const Shown& shown = {}) {
    std::string why;
    if (writeFileAtomic(file, data, size, &why)) return true;
    error = writeFailure(shown(file), errorOf(why));
    return false;
}

bool makeFolder(const fs::path& folder, std::string& error, const Shown& shown = {}) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (fs::is_directory(folder)) return true;
    error = writeFailure(shown(folder), ec ? ec.value() : EEXIST);
    return false;
}

// Writes the theme folder `folder` (created here); false with the message in `error`.
bool writeThemeFolder(const fs::path& folder, const fs::path& finalFolder, const std::string& fullName,
                      const ThemeTemplate& theme, const Bytes& style, const std::array<Bytes, 5>& icons,
                      const InstallRequest& request, std::string& error) {
    const Shown shown{folder, finalFolder};
    if (!makeFolder(folder, error, shown)) return false;
    if (!writeOne(folder / (fullName + ".msstyles"), style.data(), style.size(), error, shown)) return false;

    auto writeNamed = [&](ThemeItemKind kind, const fs::path& sub) {
        if (!makeFolder(folder / sub, error, shown)) return false;
        for (const ThemeItem* item : theme.all(kind)) {
            const fs::path file = folder / sub / *plainItemPath(item->name);
            if (!makeFolder(file.parent_path(), error, shown)) return false;
            const auto bytes = theme.bytes(*item);
            if (!writeOne(file, bytes.data(), bytes.size(), error, shown)) return false;
        }
        return true;
    };
    if (!writeNamed(ThemeItemKind::Icon, "ico")) return false;
    for (std::size_t i = 0; i < icons.size(); ++i)
        if (!icons[i].empty() &&
            !writeOne(folder / "ico" / (std::to_string(i + 1) + ".ico"), icons[i].data(), icons[i].size(), error, shown))
            return false;
    if (!writeNamed(ThemeItemKind::Cursor, "cur")) return false;
    if (theme.themeClass == kWin7Class && !writeNamed(ThemeItemKind::Language, "en-US")) return false;

    if (!makeFolder(folder / "WallPapers", error, shown)) return false;
    const fs::path wallpaper = folder / "WallPapers" / "wallPaper.jpg";
    if (request.wallpaper) {
        FileReadStatus status;
        auto bytes = readWholeFile(*request.wallpaper, 256u << 20, &status);
        if (!bytes) {
            error = themeTexts(theme.themeClass == kWin7Class).wallpaperMissing;
            return false;
        }
        if (!writeOne(wallpaper, bytes->data(), bytes->size(), error, shown)) return false;
    } else if (const ThemeItem* item = theme.first(ThemeItemKind::Wallpaper)) {
        const auto bytes = theme.bytes(*item);
        if (!writeOne(wallpaper, bytes.data(), bytes.size(), error, shown)) return false;
    }
    return true;
}

}  // namespace

InstallResult installTheme(const InstallRequest& request, const ThemePaths& paths, const ThemeTemplate* loaded) {
    // The Win7 wording once the template is known to be a Win7 one.
    bool win7 = loaded && loaded->themeClass == kWin7Class;
    if (!isRegularFile(request.templateFile)) return failure(themeTexts(win7).templateMissing);
    // A FIFO or a folder would hang or fail the copy: only regular files are pictures.
    if (request.wallpaper && !isRegularFile(*request.wallpaper)) return failure(themeTexts(win7).wallpaperMissing);
    if (request.startPicture && !isRegularFile(*request.startPicture)) return failure(themeTexts(win7).startMissing);
    if (!validThemeName(request.name)) return failure(themeTexts(win7).nameMissing);

    std::optional<ThemeTemplate> read;
    if (!loaded) {
        auto result = readThemeTemplateFile(request.templateFile);
        if (!result.theme) return failure(kFormatErrorText);
        read = std::move(result.theme);
        loaded = &*read;
    }
    const ThemeTemplate& theme = *loaded;
    win7 = theme.themeClass == kWin7Class;
    const ThemeTexts& texts = themeTexts(win7);
    if (auto refusal = classRefusal(theme.themeClass, std::nullopt)) return failure(*refusal);

    std::error_code ec;
    fs::path T = paths.themesDir();
    if (paths.defaultWindowsDir) fs::create_directories(T, ec);
    if (!fs::is_directory(T, ec)) return failure(texts.themeFolderMissing);

    // Everything that can fail on the user's pictures is done before the first write.
    const ThemeItem* styleItem = theme.first(ThemeItemKind::VisualStyle);
    auto styleBytes = theme.bytes(*styleItem);
    Bytes style(styleBytes.begin(), styleBytes.end());
    if (request.startPicture && theme.themeClass == kXpClass) {
        RgbPicture mask, frame, photo;
        if (!decodePicture(theme.bytes(*theme.first(ThemeItemKind::Mask)), mask) ||
            !decodePicture(theme.bytes(*theme.first(ThemeItemKind::Frame)), frame) ||
            mask.width < theme.settings.width || mask.height < theme.settings.height)
            return failure(kFormatErrorText);
        if (!decodePictureFile(*request.startPicture, photo)) return failure(texts.startMissing);
        const Bytes composed = composeStartPage(mask, frame, photo, theme.settings, std::clamp(request.slider, 0, 100));
        paintCutRegions(style, composed, theme.settings);
    }
    std::array<Bytes, 5> icons;
    for (std::size_t i = 0; i < icons.size(); ++i) {
        const auto& choice = request.icons[i];
        if (!choice) continue;
        RgbPicture photo;
        if (!decodePictureFile(choice->photo, photo))
            return failure("打开图片 " + choice->photo.filename().string() + " 错误!");
        if (!validIconSquare(photo, choice->x, choice->y, choice->side))
            return failure("所选的图片尺寸过小，请选择长宽大于200像素图片!");
        icons[i] = writeIconFile(renderIcon(photo, choice->x, choice->y, choice->side));
    }
    const ThemeItem* descriptionItem = theme.first(ThemeItemKind::Description);
    const auto description = readThemeDescription(theme.bytes(*descriptionItem), theme.settings.title, fullThemeName(request.name));
    // A description the system could not read back fails here, before the installed theme of
    // this name is touched.
    if (!description) return failure(texts.descriptionUnreadable);

    InstallResult result;
    result.fullName = fullThemeName(request.name);
    const std::string& N = result.fullName;

    // Build beside the installed theme of this name; it is replaced only when the new one is whole.
    clearDeadTemporaries(T);
    const fs::path target = T / N;
    fs::path staging = besideName(target, "new");
    std::string error;
    bool built = writeThemeFolder(staging, target, N, theme, style, icons, request, error);
    if (!built) fs::remove_all(staging, ec);
    if (!built && win7) {
        // T may be the system's and closed to us: the user copies the files from the work folder.
        T = paths.workDir;
        fs::create_directories(T, ec);
        for (fs::directory_iterator it(T, ec), end; !ec && it != end; it.increment(ec)) fs::remove_all(it->path(), ec);
        ec.clear();
        staging = T / N;
        std::string workError;
        built = writeThemeFolder(staging, staging, N, theme, style, icons, request, workError);
        if (!built) {
            fs::remove_all(staging, ec);
            return failure(error);
        }
        result.inWorkFolder = true;
    }
    if (!built) return failure(error);

    const fs::path themeFile = T / (N + ".theme");
    if (result.inWorkFolder) {
        if (!writeOne(themeFile, reinterpret_cast<const std::uint8_t*>(description->stored.data()),
                      description->stored.size(), error))
            return failure(error);
    } else {
        // The description goes in under a temporary name first, so that the swap below is the
        // only step between the old theme and the new one.
        const fs::path themeTemporary = besideName(target, "theme");
        if (!writeOne(themeTemporary, reinterpret_cast<const std::uint8_t*>(description->stored.data()),
                      description->stored.size(), error)) {
            fs::remove_all(staging, ec);
            return failure(error);
        }
        auto undo = [&](const std::string& message) {
            fs::remove_all(staging, ec);
            fs::remove(themeTemporary, ec);
            return failure(message);
        };
        const fs::path parked = besideName(target, "old");
        const bool hadOld = fs::exists(fs::symlink_status(target, ec));
        ec.clear();
        if (hadOld) fs::rename(target, parked, ec);
        if (ec) return undo(writeFailure(target, ec.value()));
        fs::rename(staging, target, ec);
        if (ec) {
            const std::string message = writeFailure(target, ec.value());
            if (hadOld) fs::rename(parked, target, ec);
            return undo(message);
        }
        fs::rename(themeTemporary, themeFile, ec);
        if (ec) {
            const std::string message = writeFailure(themeFile, ec.value());
            fs::remove_all(target, ec);
            if (hadOld) fs::rename(parked, target, ec);
            return undo(message);
        }
        if (hadOld) fs::remove_all(parked, ec);
    }

    result.ok = true;
    result.themeFile = themeFile;
    result.outputDir = T;
    if (result.inWorkFolder) {
        char text[1024];
        std::snprintf(text, sizeof text,
                      "主题制作成功！\n\n请将%s，目录下的文件\n\n复制到\n\n目录：%s\n\n复制完成后即可更换主题！",
                      paths.workDir.string().c_str(), paths.themesDir().string().c_str());
        result.message = text;
    }
    return result;
}

}  // namespace kalimo::themes
