// kalimo-tool theme: the theme maker and the theme list without windows, calling the same code.
#include "ToolApplication.h"
#include "ToolCommand.h"
#include "ToolStatus.h"

#include "core/AppContext.h"
#include "core/ConfigStore.h"
#include "platform/ExecutablePath.h"
#include "platform/desktop/LinuxDesktopHook.h"
#include "themes/PhotoIcon.h"
#include "themes/ThemeDescription.h"
#include "themes/ThemeInstaller.h"
#include "themes/ThemeLibrary.h"
#include "themes/ThemeNames.h"


#include <cstdio>
#include <cstdlib>

namespace kalimo::tool {
namespace {

namespace fs = std::filesystem;
using namespace themes;

const char* kUsage =
    "theme pack DIR OUT.Theme_ --class 51|61 | info FILE | install TEMPLATE --name NAME [--wallpaper F] "
    "[--start F --offset 0-100] [--icon K=PHOTO@X,Y,SIDE]... [--no-apply] | list | delete N | apply N | "
    "icon PHOTO --square X,Y,SIDE --out F.ico  (N: row number, name or full name; docs/THEMES.md)";

// The program's folders as the windows have them: an installed copy's user folder gets the shipped
// templates on first use.
ThemePaths programThemePaths() {
    const AppContext& ctx = prepareProgramContext();
    return themePathsFor(ctx.programDir, ConfigStore(ctx.configFile));
}

bool parseSquare(const std::string& text, int& x, int& y, int& side) {
    const auto c1 = text.find(','), c2 = text.find(',', c1 == std::string::npos ? c1 : c1 + 1);
    if (c1 == std::string::npos || c2 == std::string::npos) return false;
    long long a = 0, b = 0, c = 0;
    if (!parseInt(text.substr(0, c1), 0, kMaxPictureSide, a) || !parseInt(text.substr(c1 + 1, c2 - c1 - 1), 0, kMaxPictureSide, b) ||
        !parseInt(text.substr(c2 + 1), 1, kMaxPictureSide, c))
        return false;
    x = int(a);
    y = int(b);
    side = int(c);
    return true;
}

// Row number, display name or full name of an installed theme.
std::optional<std::string> findTheme(const ThemePaths& paths, const std::string& key) {
    const auto themes = listInstalledThemes(paths.themesDir());
    long long number = 0;
    if (parseInt(key, 1, 100000, number)) {
        if (std::size_t(number) <= themes.size()) return themes[std::size_t(number - 1)].fullName;
        return std::nullopt;
    }
    for (const auto& t : themes)
        if (t.fullName == key || t.displayName == key) return t.fullName;
    return std::nullopt;
}

int printReport(const ApplyReport& report) {
    for (const auto& line : report.done) std::printf("%s\n", line.c_str());
    if (!report.message.empty()) std::fprintf(stderr, "kalimo-tool: %s\n", report.message.c_str());
    return report.ok ? 0 : 1;
}

int applyTheme(const ThemePaths& paths, const std::string& fullName) {
    const auto qt = makeQtApplication(QtKind::Gui);
    platform::LinuxDesktopHook hook(platform::LinuxDesktopHook::Options::fromEnvironment());
    return printReport(changeTheme(paths, fullName, hook));
}

int install(const std::vector<std::string>& args) {
    InstallRequest request;
    request.templateFile = args[1];
    bool apply = true, haveName = false;
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--no-apply") {
            apply = false;
        } else if (a == "--name" && hasValue) {
            request.name = args[++i];
            haveName = true;
        } else if (a == "--wallpaper" && hasValue) {
            request.wallpaper = fs::path(args[++i]);
        } else if (a == "--start" && hasValue) {
            request.startPicture = fs::path(args[++i]);
        } else if (a == "--offset" && hasValue) {
            long long s = 0;
            if (!parseInt(args[++i], 0, 100, s)) return wrongUse("--offset is 0-100");
            request.slider = int(s);
        } else if (a == "--icon" && hasValue) {
            const std::string iconArg = args[++i];
            const auto eq = iconArg.find('='), at = iconArg.rfind('@');
            long long k = 0;
            IconChoice choice;
            if (eq == std::string::npos || at == std::string::npos || at < eq || !parseInt(iconArg.substr(0, eq), 1, 5, k) ||
                !parseSquare(iconArg.substr(at + 1), choice.x, choice.y, choice.side))
                return wrongUse("--icon K=PHOTO@X,Y,SIDE with K 1-5 (1 computer, 2 documents, 3 network, 4 trash, 5 full trash)");
            choice.photo = iconArg.substr(eq + 1, at - eq - 1);
            request.icons[std::size_t(k - 1)] = choice;
        } else {
            return wrongUse(std::string("usage: ") + kUsage);
        }
    }
    if (!haveName) return wrongUse("--name is required");
    const ThemePaths paths = programThemePaths();
    const InstallResult result = installTheme(request, paths);
    if (!result.ok) {
        std::fprintf(stderr, "kalimo-tool: %s\n", result.message.c_str());
        return 1;
    }
    std::printf("installed %s\n", result.themeFile.string().c_str());
    if (result.inWorkFolder) {
        std::printf("%s\n", result.message.c_str());
        return 0;
    }
    return apply ? applyTheme(paths, result.fullName) : 0;
}

int themeCommand(const std::vector<std::string>& args) {
    const std::string sub = args.empty() ? "" : args[0];
    if (sub == "pack" && args.size() == 5 && args[3] == "--class") {
        long long cls = 0;
        if (!parseInt(args[4], 51, 61, cls) || (cls != 51 && cls != 61)) return wrongUse("--class is 51 (XP) or 61 (Win7)");
        const ThemePackResult result = packThemeTemplate(args[1], args[2], int(cls));
        if (!result.ok) {
            std::fprintf(stderr, "kalimo-tool: %s\n", result.error.c_str());
            return 1;
        }
        std::printf("%s: %zu items\n", args[2].c_str(), result.items);
        return 0;
    }
    if (sub == "info" && args.size() == 2) {
        const ThemeReadResult read = readThemeTemplateFile(args[1]);
        if (!read.theme) {
            std::fprintf(stderr, "kalimo-tool: %s (%s)\n", kFormatErrorText, read.reason.c_str());
            return 1;
        }
        const ThemeTemplate& t = *read.theme;
        const ThemeSettings& s = t.settings;
        std::printf("class %d\ntitle %s\nkey colour %d,%d,%d\nstart page %dx%d\n", t.themeClass, s.title.c_str(),
                    s.keyColor[0], s.keyColor[1], s.keyColor[2], s.width, s.height);
        for (std::size_t r = 0; r < s.cuts.size(); ++r)
            std::printf("%s %lld,%lld,%lld,%lld,%lld\n", kCutKeys[r], (long long)s.cuts[r].target, (long long)s.cuts[r].sourceByte,
                        (long long)s.cuts[r].top, (long long)s.cuts[r].width, (long long)s.cuts[r].height);
        const auto description = readThemeDescription(t.bytes(*t.first(ThemeItemKind::Description)), s.title, s.title);
        if (description) std::printf("description %s\n", description->displayName.c_str());
        else std::printf("description unreadable (larger than 1 MiB or not text): installs fail with %s\n",
                         themeTexts(t.themeClass == kWin7Class).descriptionUnreadable);
        for (const auto& item : t.items)
            std::printf("item 0x%02X %10llu %s\n", item.kind, (unsigned long long)item.length, item.name.c_str());
        if (auto refusal = classRefusal(t.themeClass, std::nullopt)) std::printf("refused: %s\n", refusal->c_str());
        return 0;
    }
    if (sub == "install" && args.size() >= 2) return install(args);
    if (sub == "list" && args.size() == 1) {
        const auto themes = listInstalledThemes(programThemePaths().themesDir());
        for (std::size_t i = 0; i < themes.size(); ++i)
            std::printf("%s  %s  %s  %s\n", themeRowNumber(i).c_str(), themes[i].displayName.c_str(),
                        themes[i].modified.c_str(), themes[i].fullName.c_str());
        return 0;
    }
    if ((sub == "delete" || sub == "apply") && args.size() == 2) {
        const ThemePaths paths = programThemePaths();
        auto fullName = findTheme(paths, args[1]);
        if (!fullName) return fail("no installed theme '" + args[1] + "' ('theme list' shows them)");
        if (sub == "apply") return applyTheme(paths, *fullName);
        const auto qt = makeQtApplication(QtKind::Gui);
        platform::LinuxDesktopHook hook(platform::LinuxDesktopHook::Options::fromEnvironment());
        ApplyReport restored;
        restored.ok = true;
        deleteTheme(paths, *fullName, &hook, &restored);
        for (const auto& line : restored.done) std::printf("恢复 %s\n", line.c_str());
        std::printf("deleted %s\n", fullName->c_str());
        if (!restored.ok) {
            std::fprintf(stderr, "kalimo-tool: 恢复原来的桌面设置时，%s\n", restored.message.c_str());
            return 1;
        }
        return 0;
    }
    if (sub == "icon" && args.size() == 6 && args[2] == "--square" && args[4] == "--out") {
        int x = 0, y = 0, side = 0;
        if (!parseSquare(args[3], x, y, side)) return wrongUse("--square X,Y,SIDE");
        RgbPicture photo;
        std::string error;
        if (!decodePictureFile(args[1], photo, &error))
            return fail("打开图片 " + fs::path(args[1]).filename().string() + " 错误! (" + error + ")");
        if (photo.width < kMinIconPicture || photo.height < kMinIconPicture || !validIconSquare(photo, x, y, side))
            return fail("所选的图片尺寸过小，请选择长宽大于200像素图片! (the square must lie inside the photo, side at least 200)");
        if (!writeFileAtomic(args[5], writeIconFile(renderIcon(photo, x, y, side)))) return fail("cannot write " + args[5]);
        std::printf("%s: 128x128 icon\n", args[5].c_str());
        return 0;
    }
    return wrongUse(std::string("usage: ") + kUsage);
}

}  // namespace

KALIMO_TOOL_COMMAND("theme", kUsage, themeCommand);

}  // namespace kalimo::tool
