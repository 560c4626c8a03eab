#include "themes/ThemeInstaller.h"

#include "core/TextCodec.h"
#include "themes/PhotoIcon.h"
#include "themes/StartPage.h"
#include "themes/ThemeNames.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <unistd.h>

namespace kalimo::themes {

namespace fs = std::filesystem;

namespace {

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    if (from.empty()) return;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool writeItem(const fs::path& file, std::span<const std::uint8_t> bytes) {
    return writeFileAtomic(file, bytes.data(), bytes.size());
}

InstallResult failure(std::string message) {
    InstallResult result;
    result.message = std::move(message);
    return result;
}

// A unique hidden name beside `target`, for building or parking a theme folder.
fs::path besideName(const fs::path& target, const char* what) {
    static std::atomic<unsigned> counter{0};
    return target.parent_path() / ("." + target.filename().string() + "." + what + "-" + std::to_string(::getpid()) +
                                   "-" + std::to_string(counter++));
}

// Writes the theme folder `folder` (created here) and returns the description text, or an error.
bool writeThemeFolder(const fs::path& folder, const std::string& fullName, const ThemeTemplate& theme,
                      const Bytes& style, const std::array<Bytes, 5>& icons, const InstallRequest& request,
                      std::string& error) {
    std::error_code ec;
    auto fail = [&](const fs::path& what) {
        error = "cannot write " + what.string();
        return false;
    };
    if (!fs::create_directories(folder, ec) && !fs::is_directory(folder)) return fail(folder);
    if (!writeFileAtomic(folder / (fullName + ".msstyles"), style)) return fail(folder / (fullName + ".msstyles"));

    auto writeNamed = [&](ThemeItemKind kind, const fs::path& sub) {
        fs::create_directories(folder / sub, ec);
        for (const ThemeItem* item : theme.all(kind)) {
            const fs::path file = folder / sub / *plainItemPath(item->name);
            fs::create_directories(file.parent_path(), ec);
            if (!writeItem(file, theme.bytes(*item))) return fail(file);
        }
        return true;
    };
    if (!writeNamed(ThemeItemKind::Icon, "ico")) return false;
    for (std::size_t i = 0; i < icons.size(); ++i)
        if (!icons[i].empty() && !writeFileAtomic(folder / "ico" / (std::to_string(i + 1) + ".ico"), icons[i]))
            return fail(folder / "ico");
    if (!writeNamed(ThemeItemKind::Cursor, "cur")) return false;
    if (theme.themeClass == kWin7Class && !writeNamed(ThemeItemKind::Language, "en-US")) return false;

    fs::create_directories(folder / "WallPapers", ec);
    const fs::path wallpaper = folder / "WallPapers" / "wallPaper.jpg";
    if (request.wallpaper) {
        auto bytes = readWholeFile(*request.wallpaper, 256u << 20);
        if (!bytes || !writeFileAtomic(wallpaper, *bytes)) return fail(wallpaper);
    } else if (const ThemeItem* item = theme.first(ThemeItemKind::Wallpaper)) {
        if (!writeItem(wallpaper, theme.bytes(*item))) return fail(wallpaper);
    }
    return true;
}

}  // namespace

std::string editDescription(std::string_view text, std::string_view title, std::string_view fullName) {
    std::string out(text);
    replaceAll(out, " 站长主题", "");
    replaceAll(out, "站长主题", "");
    replaceAll(out, title, fullName);
    return out;
}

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
    auto descriptionBytes = theme.bytes(*descriptionItem);

    InstallResult result;
    result.fullName = fullThemeName(request.name);
    const std::string& N = result.fullName;
    const std::string description = utf8ToGb(editDescription(
        gbToUtf8(std::string_view(reinterpret_cast<const char*>(descriptionBytes.data()), descriptionBytes.size())),
        theme.settings.title, N));

    // Build beside the installed theme of this name; it is replaced only when the new one is whole.
    const fs::path target = T / N;
    fs::path staging = besideName(target, "new");
    std::string error;
    bool built = writeThemeFolder(staging, N, theme, style, icons, request, error);
    if (!built) fs::remove_all(staging, ec);
    if (!built && win7) {
        // T may be the system's and closed to us: the user copies the files from the work folder.
        T = paths.workDir;
        fs::create_directories(T, ec);
        for (fs::directory_iterator it(T, ec), end; !ec && it != end; it.increment(ec)) fs::remove_all(it->path(), ec);
        ec.clear();
        staging = T / N;
        built = writeThemeFolder(staging, N, theme, style, icons, request, error);
        if (!built) {
            fs::remove_all(staging, ec);
            return failure(texts.themeFolderMissing);
        }
        result.inWorkFolder = true;
    }
    if (!built) return failure(texts.themeFolderMissing);

    const fs::path finalFolder = T / N;
    const fs::path themeFile = T / (N + ".theme");
    if (!result.inWorkFolder) {
        const fs::path parked = besideName(target, "old");
        const bool hadOld = fs::exists(fs::symlink_status(target, ec));
        ec.clear();
        if (hadOld) fs::rename(target, parked, ec);
        if (ec) {
            fs::remove_all(staging, ec);
            return failure(texts.themeFolderMissing);
        }
        fs::rename(staging, target, ec);
        if (ec) {
            if (hadOld) fs::rename(parked, target, ec);
            fs::remove_all(staging, ec);
            return failure(texts.themeFolderMissing);
        }
        if (hadOld) fs::remove_all(parked, ec);
    }
    if (!writeFileAtomic(themeFile, description)) return failure(texts.descriptionUnreadable);
    auto readBack = readWholeFile(themeFile, 1u << 20);
    if (!readBack) return failure(texts.descriptionUnreadable);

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
