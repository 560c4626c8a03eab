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

std::string unquote(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    if (text.size() >= 2 && (text.front() == '\'' || text.front() == '"') && text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    return text;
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

}  // namespace

DesktopKind desktopKindFor(std::string_view current) {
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
        start = colon + 1;
    }
    return DesktopKind::Unknown;
}

const char* desktopKindName(DesktopKind kind) {
    switch (kind) {
    case DesktopKind::Gnome: return "GNOME";
    case DesktopKind::Cinnamon: return "Cinnamon";
    case DesktopKind::Mate: return "MATE";
    case DesktopKind::Xfce: return "Xfce";
    case DesktopKind::Kde: return "KDE";
    case DesktopKind::Lxqt: return "LXQt";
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

LinuxDesktopHook::Options LinuxDesktopHook::Options::fromEnvironment() {
    Options options;
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    options.currentDesktop = desktop ? desktop : "";
    const char* home = std::getenv("HOME");
    options.iconsDir = fs::path(home && *home ? home : "/") / ".icons";
    return options;
}

LinuxDesktopHook::Run LinuxDesktopHook::run(const std::string& program, const std::vector<std::string>& args) const {
    Run result;
    QString found = QStandardPaths::findExecutable(QString::fromStdString(program));
    if (found.isEmpty())  // helpers that desktops keep outside PATH
        found = QStandardPaths::findExecutable(QString::fromStdString(program),
                                               {"/usr/lib/x86_64-linux-gnu/libexec", "/usr/libexec", "/usr/lib/libexec"});
    if (found.isEmpty()) return result;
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

std::string LinuxDesktopHook::currentIconTheme(DesktopKind kind) const {
    Run r;
    switch (kind) {
    case DesktopKind::Gnome: r = run("gsettings", {"get", "org.gnome.desktop.interface", "icon-theme"}); break;
    case DesktopKind::Cinnamon: r = run("gsettings", {"get", "org.cinnamon.desktop.interface", "icon-theme"}); break;
    case DesktopKind::Mate: r = run("gsettings", {"get", "org.mate.interface", "icon-theme"}); break;
    case DesktopKind::Xfce: r = run("xfconf-query", {"-c", "xsettings", "-p", "/Net/IconThemeName"}); break;
    case DesktopKind::Kde: r = run("kreadconfig5", {"--group", "Icons", "--key", "Theme"}); break;
    default: break;
    }
    std::string name = r.ok ? unquote(r.out) : "";
    // Inheriting one of our own themes would chain themes onto each other: take what it inherits.
    if (name.rfind("Kalimo-", 0) == 0 || name.find('/') != std::string::npos) {
        std::string inherited;
        if (auto bytes = readWholeFile(options_.iconsDir / name / "index.theme", 64 * 1024)) {
            std::string text(bytes->begin(), bytes->end());
            auto at = text.find("\nInherits=");
            if (at != std::string::npos) {
                at += 10;
                inherited = text.substr(at, text.find_first_of(",\r\n", at) - at);
            }
        }
        name = inherited;
    }
    if (name.empty()) name = kind == DesktopKind::Kde ? "breeze" : "Adwaita";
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

ApplyReport LinuxDesktopHook::apply(const ThemeApplyRequest& request) {
    ApplyReport report;
    const DesktopKind kind = desktopKindFor(options_.currentDesktop);
    if (kind == DesktopKind::Unknown) {
        report.message = "unknown desktop '" + options_.currentDesktop + "': nothing was set";
        return report;
    }
    std::vector<std::string> failed;
    auto step = [&](const std::string& what, const std::string& program, const std::vector<std::string>& args) {
        if (run(program, args).ok) report.done.push_back(what + ": " + joined(program, args));
        else failed.push_back(what + " (" + program + ")");
    };
    const std::string wallpaper = request.wallpaper.string();
    const std::string uri = QUrl::fromLocalFile(QString::fromStdString(wallpaper)).toString(QUrl::FullyEncoded).toStdString();
    if (!request.wallpaper.empty()) {
        switch (kind) {
        case DesktopKind::Gnome:
            step("wallpaper", "gsettings", {"set", "org.gnome.desktop.background", "picture-uri", gvariantString(uri)});
            // Newer GNOME keeps a second picture for the dark style; older ones lack the key.
            run("gsettings", {"set", "org.gnome.desktop.background", "picture-uri-dark", gvariantString(uri)});
            break;
        case DesktopKind::Cinnamon:
            step("wallpaper", "gsettings", {"set", "org.cinnamon.desktop.background", "picture-uri", gvariantString(uri)});
            break;
        case DesktopKind::Mate:
            step("wallpaper", "gsettings", {"set", "org.mate.background", "picture-filename", gvariantString(wallpaper)});
            break;
        case DesktopKind::Xfce: {
            const Run list = run("xfconf-query", {"-c", "xfce4-desktop", "-l"});
            std::vector<std::string> properties;
            for (std::size_t start = 0; start < list.out.size();) {
                std::size_t end = list.out.find('\n', start);
                if (end == std::string::npos) end = list.out.size();
                const std::string property = list.out.substr(start, end - start);
                if (property.size() > 11 && property.compare(property.size() - 11, 11, "/last-image") == 0)
                    properties.push_back(property);
                start = end + 1;
            }
            if (properties.empty())
                step("wallpaper", "xfconf-query", {"-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitor0/workspace0/last-image",
                                                   "-n", "-t", "string", "-s", wallpaper});
            for (const auto& property : properties)
                step("wallpaper", "xfconf-query", {"-c", "xfce4-desktop", "-p", property, "-s", wallpaper});
            break;
        }
        case DesktopKind::Kde: step("wallpaper", "plasma-apply-wallpaperimage", {wallpaper}); break;
        case DesktopKind::Lxqt: step("wallpaper", "pcmanfm-qt", {"--set-wallpaper=" + wallpaper}); break;
        case DesktopKind::Unknown: break;
        }
    }
    if (request.hasIcons()) {
        if (!exportIconTheme(request, currentIconTheme(kind))) {
            failed.push_back("icon theme (cannot write " + (options_.iconsDir / request.iconThemeId).string() + ")");
        } else {
            report.done.push_back("icons: exported to " + (options_.iconsDir / request.iconThemeId).string());
            const std::string id = request.iconThemeId;
            switch (kind) {
            case DesktopKind::Gnome: step("icons", "gsettings", {"set", "org.gnome.desktop.interface", "icon-theme", gvariantString(id)}); break;
            case DesktopKind::Cinnamon: step("icons", "gsettings", {"set", "org.cinnamon.desktop.interface", "icon-theme", gvariantString(id)}); break;
            case DesktopKind::Mate: step("icons", "gsettings", {"set", "org.mate.interface", "icon-theme", gvariantString(id)}); break;
            case DesktopKind::Xfce: step("icons", "xfconf-query", {"-c", "xsettings", "-p", "/Net/IconThemeName", "-s", id}); break;
            case DesktopKind::Kde: step("icons", "plasma-changeicons", {id}); break;
            case DesktopKind::Lxqt: failed.push_back("icons (LXQt has no tool to select an icon theme; choose it in its appearance settings)"); break;
            case DesktopKind::Unknown: break;
            }
        }
    }
    report.ok = failed.empty();
    for (const auto& f : failed) report.message += (report.message.empty() ? "not set: " : ", ") + f;
    return report;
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
    switch (desktopKindFor(options_.currentDesktop)) {
    case DesktopKind::Gnome: tools = {{"gnome-control-center", {"background"}}}; break;
    case DesktopKind::Cinnamon: tools = {{"cinnamon-settings", {"themes"}}}; break;
    case DesktopKind::Mate: tools = {{"mate-appearance-properties", {}}}; break;
    case DesktopKind::Xfce: tools = {{"xfce4-appearance-settings", {}}}; break;
    case DesktopKind::Kde: tools = {{"systemsettings", {"kcm_lookandfeel"}}}; break;
    case DesktopKind::Lxqt: tools = {{"lxqt-config-appearance", {}}}; break;
    case DesktopKind::Unknown:
        tools = {{"gnome-control-center", {"background"}}, {"xfce4-appearance-settings", {}}, {"systemsettings", {"kcm_lookandfeel"}}};
        break;
    }
    for (const auto& tool : tools) {
        const QString found = QStandardPaths::findExecutable(tool.program);
        if (!found.isEmpty() && QProcess::startDetached(found, qtArgs(tool.args))) return true;
    }
    return false;
}

}  // namespace kalimo::platform
