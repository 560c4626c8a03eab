#include "platform/desktop/LinuxDesktopHook.h"

#include "core/FileIO.h"
#include "themes/PhotoIcon.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <cstdlib>

namespace kalimo::platform {

namespace fs = std::filesystem;
using themes::ApplyReport;
using themes::DesktopLook;
using themes::ThemeApplyRequest;

namespace {

QStringList qtArgs(const std::vector<std::string>& args) {
    QStringList list;
    for (const auto& a : args) list << QString::fromStdString(a);
    return list;
}

std::string joined(const std::string& program, const std::vector<std::string>& args) {
    std::string text = program;
    for (const auto& a : args) text += " " + a;
    return text;
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ') ++start;
    return text.substr(start);
}

// A wallpaper as the lists keep it (a URI) to a local file when it is one.
std::string fromUri(const std::string& value) {
    if (value.rfind("file:", 0) != 0) return value;
    const QUrl url(QString::fromStdString(value));
    return url.isLocalFile() ? url.toLocalFile().toStdString() : value;
}

// A local file (or a URI kept as it was read) to the URI the settings take.
std::string toUri(const std::string& value) {
    if (value.find("://") != std::string::npos) return value;
    return QUrl::fromLocalFile(QString::fromStdString(value)).toString(QUrl::FullyEncoded).toStdString();
}

std::string localFile(const std::string& value) { return fromUri(value); }

// Lines of a small settings file of another program, or nothing.
std::optional<std::string> smallText(const fs::path& file) {
    auto bytes = readWholeFile(file, 1u << 20);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

// The value of the first `key=` line in a group whose header contains `group` (empty: any).
std::optional<std::string> keyFileValue(const std::string& text, std::string_view group, std::string_view key) {
    std::string header;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (!line.empty() && line[0] == '[') {
            header = line;
            continue;
        }
        if (!group.empty() && header.find(group) == std::string::npos) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos || trimmed(line.substr(0, eq)) != key) continue;
        return trimmed(line.substr(eq + 1));
    }
    return std::nullopt;
}

// Icon names of the five photo icons, and the folder (context) each goes into.
struct IconSlot {
    const char* context;
    std::vector<const char*> names;
};
const IconSlot kSlots[5] = {{"devices", {"computer"}},
                            {"places", {"user-home", "folder-documents"}},
                            {"places", {"network-workgroup"}},
                            {"places", {"user-trash"}},
                            {"places", {"user-trash-full"}}};

// Where each desktop keeps its wallpaper and icon theme in GSettings (empty: not there).
struct GSettingsKeys {
    const char* wallpaperSchema;
    const char* wallpaperKey;
    bool wallpaperIsUri;
    const char* iconSchema;
    const char* iconKey;
};
std::optional<GSettingsKeys> gsettingsKeys(DesktopKind kind) {
    switch (kind) {
    case DesktopKind::Gnome:
        return GSettingsKeys{"org.gnome.desktop.background", "picture-uri", true, "org.gnome.desktop.interface", "icon-theme"};
    case DesktopKind::Cinnamon:
        return GSettingsKeys{"org.cinnamon.desktop.background", "picture-uri", true, "org.cinnamon.desktop.interface", "icon-theme"};
    case DesktopKind::Mate:
        return GSettingsKeys{"org.mate.background", "picture-filename", false, "org.mate.interface", "icon-theme"};
    // UKUI grew out of MATE: its desktop draws MATE's background key; its control centre keeps
    // the icon theme in its own style schema.
    case DesktopKind::Ukui:
        return GSettingsKeys{"org.mate.background", "picture-filename", false, "org.ukui.style", "icon-theme-name"};
    case DesktopKind::Deepin:
        return GSettingsKeys{"com.deepin.dde.appearance", "background-uris", true, "com.deepin.dde.appearance", "icon-theme"};
    default: return std::nullopt;
    }
}

// The appearance service of Deepin, old and new names: Set(kind, value) applies at once.
struct DeepinService {
    const char* name;
    const char* path;
};
const DeepinService kDeepinServices[] = {{"com.deepin.daemon.Appearance", "/com/deepin/daemon/Appearance"},
                                         {"org.deepin.dde.Appearance1", "/org/deepin/dde/Appearance1"}};

}  // namespace

DesktopKind desktopKindFor(std::string_view current, bool x11) {
    std::size_t start = 0;
    while (start <= current.size()) {
        std::size_t colon = current.find(':', start);
        if (colon == std::string_view::npos) colon = current.size();
        std::string name(current.substr(start, colon - start));
        for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (name.rfind("X-", 0) == 0) name = name.substr(2);
        if (name == "GNOME" || name == "UNITY" || name == "BUDGIE" || name == "GNOME-FLASHBACK" || name == "POP")
            return DesktopKind::Gnome;
        if (name == "CINNAMON") return DesktopKind::Cinnamon;
        if (name == "MATE") return DesktopKind::Mate;
        if (name == "XFCE") return DesktopKind::Xfce;
        if (name == "KDE") return DesktopKind::Kde;
        if (name == "LXQT") return DesktopKind::Lxqt;
        if (name == "LXDE") return DesktopKind::Lxde;
        if (name == "DEEPIN" || name == "DDE") return DesktopKind::Deepin;
        if (name == "UKUI") return DesktopKind::Ukui;
        start = colon + 1;
    }
    return x11 ? DesktopKind::PlainX11 : DesktopKind::Unknown;
}

const char* desktopKindName(DesktopKind kind) {
    switch (kind) {
    case DesktopKind::Gnome: return "GNOME";
    case DesktopKind::Cinnamon: return "Cinnamon";
    case DesktopKind::Mate: return "MATE";
    case DesktopKind::Xfce: return "Xfce";
    case DesktopKind::Kde: return "KDE";
    case DesktopKind::Lxqt: return "LXQt";
    case DesktopKind::Lxde: return "LXDE";
    case DesktopKind::Deepin: return "Deepin";
    case DesktopKind::Ukui: return "UKUI";
    case DesktopKind::PlainX11: return "X11";
    case DesktopKind::Unknown: break;
    }
    return "unknown";
}

std::string gvariantString(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'' || c == '\\') out += '\\';
        out += c;
    }
    return out + "'";
}

std::optional<std::string> firstGVariantString(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && text[at] != '\'' && text[at] != '"') ++at;
    if (at == text.size()) return std::nullopt;
    const char quote = text[at++];
    std::string out;
    for (; at < text.size(); ++at) {
        if (text[at] == '\\' && at + 1 < text.size()) {
            out += text[++at];
        } else if (text[at] == quote) {
            return out;
        } else {
            out += text[at];
        }
    }
    return std::nullopt;
}

LinuxDesktopHook::Options LinuxDesktopHook::Options::fromEnvironment() {
    Options options;
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    options.currentDesktop = desktop ? desktop : "";
    const char* home = std::getenv("HOME");
    options.home = fs::path(home && *home ? home : "/");
    options.iconsDir = options.home / ".icons";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config && fs::path(config).is_absolute()) options.configDir = config;
    const char* display = std::getenv("DISPLAY");
    options.x11 = display && *display;
    return options;
}

LinuxDesktopHook::LinuxDesktopHook(Options options) : options_(std::move(options)) {
    if (options_.home.empty()) options_.home = options_.iconsDir.parent_path();
    if (options_.configDir.empty()) {
        const char* config = std::getenv("XDG_CONFIG_HOME");
        options_.configDir = config && *config && fs::path(config).is_absolute() ? fs::path(config) : options_.home / ".config";
    }
    kind_ = desktopKindFor(options_.currentDesktop, options_.x11);
}

LinuxDesktopHook::Run LinuxDesktopHook::run(const std::string& program, const std::vector<std::string>& args) const {
    Run result;
    QString found = QStandardPaths::findExecutable(QString::fromStdString(program));
    if (found.isEmpty())  // helpers that desktops keep outside PATH
        found = QStandardPaths::findExecutable(QString::fromStdString(program),
                                               {"/usr/lib/x86_64-linux-gnu/libexec", "/usr/libexec", "/usr/lib/libexec"});
    if (found.isEmpty()) return result;
    result.found = true;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(found, qtArgs(args));
    if (!process.waitForStarted(int(options_.timeout.count()))) return result;
    process.closeWriteChannel();
    if (!process.waitForFinished(int(options_.timeout.count()))) {
        process.kill();
        process.waitForFinished(1000);
        return result;
    }
    result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    result.out = process.readAllStandardOutput().toStdString();
    return result;
}

struct LinuxDesktopHook::Steps {
    const LinuxDesktopHook& hook;
    std::vector<std::string> done;
    std::vector<std::string> failed;
    bool step(const std::string& what, const std::string& program, const std::vector<std::string>& args) {
        const Run r = hook.run(program, args);
        if (r.ok) done.push_back(what + "：" + joined(program, args));
        else failed.push_back(what + "（" + program + (r.found ? "" : " 未安装") + "）");
        return r.ok;
    }
    ApplyReport report() const {
        ApplyReport report;
        report.ok = failed.empty();
        report.done = done;
        for (const auto& f : failed) report.message += (report.message.empty() ? "未能设置：" : "、") + f;
        return report;
    }
};

std::optional<std::string> LinuxDesktopHook::readWallpaper() const {
    if (auto keys = gsettingsKeys(kind_)) {
        const Run r = run("gsettings", {"get", keys->wallpaperSchema, keys->wallpaperKey});
        if (!r.ok) return std::nullopt;
        // An empty list (Deepin) reads as the default.
        return fromUri(firstGVariantString(r.out).value_or(""));
    }
    switch (kind_) {
    case DesktopKind::Xfce: {
        const Run list = run("xfconf-query", {"-c", "xfce4-desktop", "-l"});
        std::size_t start = 0;
        while (list.ok && start < list.out.size()) {
            std::size_t end = list.out.find('\n', start);
            if (end == std::string::npos) end = list.out.size();
            const std::string property = trimmed(list.out.substr(start, end - start));
            start = end + 1;
            if (property.size() > 11 && property.compare(property.size() - 11, 11, "/last-image") == 0) {
                const Run value = run("xfconf-query", {"-c", "xfce4-desktop", "-p", property});
                if (value.ok) return trimmed(value.out);
                return std::nullopt;
            }
        }
        return std::nullopt;
    }
    case DesktopKind::Kde:
        if (auto text = smallText(options_.configDir / "plasma-org.kde.plasma.desktop-appletsrc"))
            if (auto image = keyFileValue(*text, "[Wallpaper][org.kde.image][General]", "Image")) return fromUri(*image);
        return std::nullopt;
    case DesktopKind::Lxqt:
        if (auto text = smallText(options_.configDir / "pcmanfm-qt" / "lxqt" / "settings.conf"))
            return keyFileValue(*text, "[Desktop]", "Wallpaper");
        return std::nullopt;
    case DesktopKind::Lxde:
        if (auto text = smallText(options_.configDir / "pcmanfm" / "LXDE" / "desktop-items-0.conf"))
            return keyFileValue(*text, "", "wallpaper");
        return std::nullopt;
    case DesktopKind::PlainX11:
        // feh keeps the command that set the wallpaper, the file last in single quotes.
        if (auto text = smallText(options_.home / ".fehbg")) {
            const std::size_t close = text->rfind('\'');
            const std::size_t open = close == std::string::npos || close == 0 ? std::string::npos : text->rfind('\'', close - 1);
            if (open != std::string::npos) return text->substr(open + 1, close - open - 1);
        }
        return std::nullopt;
    default: return std::nullopt;
    }
}

std::optional<std::string> LinuxDesktopHook::readIconTheme() const {
    if (auto keys = gsettingsKeys(kind_)) {
        const Run r = run("gsettings", {"get", keys->iconSchema, keys->iconKey});
        if (!r.ok) return std::nullopt;
        return firstGVariantString(r.out).value_or("");
    }
    switch (kind_) {
    case DesktopKind::Xfce: {
        const Run r = run("xfconf-query", {"-c", "xsettings", "-p", "/Net/IconThemeName"});
        if (r.ok) return trimmed(r.out);
        return std::nullopt;
    }
    case DesktopKind::Kde:
        if (auto text = smallText(options_.configDir / "kdeglobals")) return keyFileValue(*text, "[Icons]", "Theme").value_or("");
        return std::string();  // no settings yet: the default theme
    default: return std::nullopt;  // these desktops have no tool to select one
    }
}

std::string LinuxDesktopHook::currentIconTheme() const {
    std::string name = readIconTheme().value_or("");
    // Inheriting one of our own themes would chain themes onto each other: take what it inherits.
    if (name.rfind("Kalimo-", 0) == 0 || name.find('/') != std::string::npos) {
        std::string inherited;
        if (auto text = smallText(options_.iconsDir / name / "index.theme")) {
            auto at = text->find("\nInherits=");
            if (at != std::string::npos) {
                at += 10;
                inherited = text->substr(at, text->find_first_of(",\r\n", at) - at);
            }
        }
        name = inherited;
    }
    if (name.empty()) name = kind_ == DesktopKind::Kde ? "breeze" : "Adwaita";
    return name;
}

bool LinuxDesktopHook::exportIconTheme(const ThemeApplyRequest& request, const std::string& inherits) const {
    const fs::path root = options_.iconsDir / request.iconThemeId;
    std::error_code ec;
    fs::remove_all(root, ec);
    for (std::size_t i = 0; i < 5; ++i) {
        if (request.icons[i].empty()) continue;
        auto bytes = readWholeFile(request.icons[i], themes::kIconFileBytes);
        auto pixels = bytes ? themes::readIconFile(*bytes) : std::nullopt;
        if (!pixels) return false;
        const QImage image(pixels->data(), themes::kIconSide, themes::kIconSide, themes::kIconSide * 4,
                           QImage::Format_ARGB32);
        const fs::path folder = root / "128x128" / kSlots[i].context;
        fs::create_directories(folder, ec);
        for (const char* name : kSlots[i].names)
            if (!image.save(QString::fromStdString((folder / (std::string(name) + ".png")).string()), "PNG"))
                return false;
    }
    const std::string index = "[Icon Theme]\nName=" + request.iconThemeId +
                              "\nComment=Photo icons\nInherits=" + inherits +
                              ",hicolor\nDirectories=128x128/devices,128x128/places\n\n"
                              "[128x128/devices]\nSize=128\nContext=Devices\nType=Scalable\nMinSize=16\nMaxSize=512\n\n"
                              "[128x128/places]\nSize=128\nContext=Places\nType=Scalable\nMinSize=16\nMaxSize=512\n";
    fs::create_directories(root, ec);
    return writeFileAtomic(root / "index.theme", index);
}

void LinuxDesktopHook::setWallpaper(const std::string& value, Steps& steps) {
    const std::string what = "桌面背景";
    if (auto keys = gsettingsKeys(kind_)) {
        const std::string setting = keys->wallpaperIsUri ? toUri(value) : localFile(value);
        if (kind_ == DesktopKind::Deepin && !value.empty()) {
            // The appearance service draws the new picture at once; its settings key is only read
            // at the next login.
            for (const auto& service : kDeepinServices) {
                const std::vector<std::string> args = {"call", "--session", "--dest", service.name, "--object-path", service.path,
                                                       "--method", std::string(service.name) + ".Set", "'background'",
                                                       gvariantString(setting)};
                if (run("gdbus", args).ok) {
                    steps.done.push_back(what + "：" + joined("gdbus", args));
                    return;
                }
            }
        }
        const std::string gvalue = kind_ == DesktopKind::Deepin ? "[" + gvariantString(setting) + "]" : gvariantString(setting);
        if (value.empty()) steps.step(what, "gsettings", {"reset", keys->wallpaperSchema, keys->wallpaperKey});
        else steps.step(what, "gsettings", {"set", keys->wallpaperSchema, keys->wallpaperKey, gvalue});
        // Newer GNOME keeps a second picture for the dark style; older ones lack the key.
        if (kind_ == DesktopKind::Gnome) {
            if (value.empty()) run("gsettings", {"reset", keys->wallpaperSchema, "picture-uri-dark"});
            else run("gsettings", {"set", keys->wallpaperSchema, "picture-uri-dark", gvalue});
        }
        return;
    }
    // The other desktops have no default to go back to: an unknown earlier picture stays as it is.
    if (value.empty() && kind_ != DesktopKind::Xfce) return;
    const std::string file = localFile(value);
    switch (kind_) {
    case DesktopKind::Xfce: {
        const Run list = run("xfconf-query", {"-c", "xfce4-desktop", "-l"});
        std::vector<std::string> properties;
        for (std::size_t start = 0; start < list.out.size();) {
            std::size_t end = list.out.find('\n', start);
            if (end == std::string::npos) end = list.out.size();
            const std::string property = trimmed(list.out.substr(start, end - start));
            if (property.size() > 11 && property.compare(property.size() - 11, 11, "/last-image") == 0)
                properties.push_back(property);
            start = end + 1;
        }
        if (properties.empty() && !value.empty())
            steps.step(what, "xfconf-query", {"-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitor0/workspace0/last-image",
                                              "-n", "-t", "string", "-s", file});
        for (const auto& property : properties) {
            if (value.empty()) steps.step(what, "xfconf-query", {"-c", "xfce4-desktop", "-p", property, "-r"});
            else steps.step(what, "xfconf-query", {"-c", "xfce4-desktop", "-p", property, "-s", file});
        }
        break;
    }
    case DesktopKind::Kde: steps.step(what, "plasma-apply-wallpaperimage", {file}); break;
    case DesktopKind::Lxqt: steps.step(what, "pcmanfm-qt", {"--set-wallpaper=" + file}); break;
    case DesktopKind::Lxde: steps.step(what, "pcmanfm", {"--set-wallpaper=" + file}); break;
    case DesktopKind::PlainX11: {
        // The setter the user already uses comes first: feh keeps a record of its wallpaper
        // (~/.fehbg) that lets the old one come back; xwallpaper keeps none.
        struct Setter {
            const char* program;
            std::vector<std::string> args;
        };
        std::vector<Setter> setters = {{"xwallpaper", {"--zoom", file}}, {"feh", {"--bg-fill", file}}};
        std::error_code ec;
        if (fs::exists(options_.home / ".fehbg", ec)) std::swap(setters[0], setters[1]);
        bool found = false;
        for (const auto& setter : setters) {
            const Run r = run(setter.program, setter.args);
            if (!r.found) continue;
            found = true;
            if (r.ok) steps.done.push_back(what + "：" + joined(setter.program, setter.args));
            else steps.failed.push_back(what + "（" + setter.program + "）");
            break;
        }
        if (!found) steps.failed.push_back(what + "（没有找到壁纸设置程序 xwallpaper 或 feh）");
        break;
    }
    default: break;
    }
}

void LinuxDesktopHook::setIconTheme(const std::string& id, Steps& steps) {
    const std::string what = "图标主题";
    if (auto keys = gsettingsKeys(kind_)) {
        if (kind_ == DesktopKind::Deepin && !id.empty()) {
            for (const auto& service : kDeepinServices) {
                const std::vector<std::string> args = {"call", "--session", "--dest", service.name, "--object-path", service.path,
                                                       "--method", std::string(service.name) + ".Set", "'icon'", gvariantString(id)};
                if (run("gdbus", args).ok) {
                    steps.done.push_back(what + "：" + joined("gdbus", args));
                    return;
                }
            }
        }
        if (id.empty()) steps.step(what, "gsettings", {"reset", keys->iconSchema, keys->iconKey});
        else steps.step(what, "gsettings", {"set", keys->iconSchema, keys->iconKey, gvariantString(id)});
        // UKUI hands GTK programs the icon theme of MATE's key.
        if (kind_ == DesktopKind::Ukui) {
            if (id.empty()) run("gsettings", {"reset", "org.mate.interface", "icon-theme"});
            else run("gsettings", {"set", "org.mate.interface", "icon-theme", gvariantString(id)});
        }
        return;
    }
    switch (kind_) {
    case DesktopKind::Xfce:
        if (id.empty()) steps.step(what, "xfconf-query", {"-c", "xsettings", "-p", "/Net/IconThemeName", "-r"});
        else steps.step(what, "xfconf-query", {"-c", "xsettings", "-p", "/Net/IconThemeName", "-s", id});
        break;
    case DesktopKind::Kde: steps.step(what, "plasma-changeicons", {id.empty() ? "breeze" : id}); break;
    case DesktopKind::Lxqt:
    case DesktopKind::Lxde:
    case DesktopKind::PlainX11:
        steps.failed.push_back(what + "（" + desktopKindName(kind_) + " 没有选择图标主题的工具，请在桌面的外观设置中选择）");
        break;
    default: break;
    }
}

ApplyReport LinuxDesktopHook::apply(const ThemeApplyRequest& request) {
    if (kind_ == DesktopKind::Unknown) {
        ApplyReport report;
        report.message = "不认识当前的桌面（XDG_CURRENT_DESKTOP=" + options_.currentDesktop + "），也没有 X11 显示：没有做任何设置";
        return report;
    }
    Steps steps{*this, {}, {}};
    if (!request.wallpaper.empty()) setWallpaper(request.wallpaper.string(), steps);
    if (request.hasIcons()) {
        const fs::path root = options_.iconsDir / request.iconThemeId;
        if (!exportIconTheme(request, currentIconTheme())) {
            steps.failed.push_back("图标主题（无法写入 " + root.string() + "）");
        } else {
            steps.done.push_back("图标主题：已导出到 " + root.string());
            setIconTheme(request.iconThemeId, steps);
        }
    }
    return steps.report();
}

DesktopLook LinuxDesktopHook::current() {
    DesktopLook look;
    look.desktop = desktopKindName(kind_);
    if (kind_ == DesktopKind::Unknown) return look;
    if (auto wallpaper = readWallpaper()) {
        look.hasWallpaper = true;
        look.wallpaper = *wallpaper;
    }
    if (auto icons = readIconTheme()) {
        look.hasIconTheme = true;
        look.iconTheme = *icons;
    }
    return look;
}

ApplyReport LinuxDesktopHook::restore(const DesktopLook& look) {
    if (kind_ == DesktopKind::Unknown) {
        ApplyReport report;
        report.message = "不认识当前的桌面（XDG_CURRENT_DESKTOP=" + options_.currentDesktop + "）：无法恢复原来的桌面设置";
        return report;
    }
    Steps steps{*this, {}, {}};
    if (look.hasWallpaper) setWallpaper(look.wallpaper, steps);
    if (look.hasIconTheme) setIconTheme(look.iconTheme, steps);
    return steps.report();
}

void LinuxDesktopHook::removeIconTheme(const std::string& id) {
    if (id.empty() || id == "." || id == ".." || id.find('/') != std::string::npos) return;
    std::error_code ec;
    fs::remove_all(options_.iconsDir / id, ec);
}

bool LinuxDesktopHook::openAppearanceSettings() {
    struct Tool {
        const char* program;
        std::vector<std::string> args;
    };
    std::vector<Tool> tools;
    switch (kind_) {
    case DesktopKind::Gnome: tools = {{"gnome-control-center", {"background"}}}; break;
    case DesktopKind::Cinnamon: tools = {{"cinnamon-settings", {"themes"}}}; break;
    case DesktopKind::Mate: tools = {{"mate-appearance-properties", {}}}; break;
    case DesktopKind::Xfce: tools = {{"xfce4-appearance-settings", {}}}; break;
    case DesktopKind::Kde: tools = {{"systemsettings", {"kcm_lookandfeel"}}}; break;
    case DesktopKind::Lxqt: tools = {{"lxqt-config-appearance", {}}}; break;
    case DesktopKind::Lxde: tools = {{"lxappearance", {}}, {"pcmanfm", {"--desktop-pref"}}}; break;
    case DesktopKind::Deepin: tools = {{"dde-control-center", {"-s", "personalization"}}}; break;
    case DesktopKind::Ukui: tools = {{"ukui-control-center", {"-m", "Theme"}}}; break;
    case DesktopKind::PlainX11:
    case DesktopKind::Unknown:
        tools = {{"gnome-control-center", {"background"}}, {"xfce4-appearance-settings", {}}, {"systemsettings", {"kcm_lookandfeel"}},
                 {"lxappearance", {}}};
        break;
    }
    for (const auto& tool : tools) {
        const QString found = QStandardPaths::findExecutable(tool.program);
        if (!found.isEmpty() && QProcess::startDetached(found, qtArgs(tool.args))) return true;
    }
    return false;
}

}  // namespace kalimo::platform
