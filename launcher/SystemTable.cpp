#include "launcher/SystemTable.h"

#include "launcher/CommandSplit.h"

#include <sys/stat.h>
#include <unistd.h>

namespace kalimo::launcher {

namespace {

// The Linux counterparts of the design's system programs, in the design's order where one exists.
const SystemRow kSystemRows[] = {
    {"我的电脑", {"nautilus computer:///", "nemo computer:///", "caja computer:///", "thunar", "dolphin /",
                  "pcmanfm-qt computer:///", "pcmanfm computer:///"}, "computer"},
    {"网上邻居", {"nautilus network:///", "nemo network:///", "caja network:///", "thunar network:///",
                  "dolphin remote:/", "pcmanfm-qt network:///"}, "network-workgroup"},
    {"回收站", {"nautilus trash:///", "nemo trash:///", "caja trash:///", "thunar trash:///", "dolphin trash:/",
                "pcmanfm-qt trash:///", "pcmanfm trash:///"}, "user-trash"},
    {"控制面板", {"gnome-control-center", "cinnamon-settings", "mate-control-center", "xfce4-settings-manager",
                  "systemsettings", "lxqt-config"}, "preferences-system"},
    {"网页浏览器", {"x-www-browser", "firefox-esr", "firefox", "chromium", "google-chrome", "microsoft-edge"},
     "web-browser"},
    {"任务管理器", {"gnome-system-monitor", "mate-system-monitor", "xfce4-taskmanager", "plasma-systemmonitor",
                    "ksysguard", "lxtask", "qps"}, "utilities-system-monitor"},
    {"个性化", {"gnome-control-center background", "cinnamon-settings themes", "mate-appearance-properties",
                "xfce4-appearance-settings", "systemsettings kcm_lookandfeel", "lxqt-config-appearance"},
     "preferences-desktop-theme"},
    {"系统版本", {"gnome-control-center info-overview", "kinfocenter", "hardinfo", "mate-system-monitor"},
     "dialog-information"},
    {"磁盘管理", {"gnome-disks", "partitionmanager", "gparted"}, "drive-harddisk"},
    {"打印机", {"system-config-printer", "gnome-control-center printers", "systemsettings kcm_printer_manager"},
     "printer"},
    {"防火墙", {"gufw", "firewall-config"}, "security-high"},
    {"计算器", {"gnome-calculator", "mate-calc", "galculator", "kcalc", "qalculate-gtk", "speedcrunch"},
     "accessories-calculator"},
    {"记事本", {"gnome-text-editor", "gedit", "pluma", "xed", "mousepad", "kwrite", "kate", "featherpad", "leafpad"},
     "accessories-text-editor"},
    {"画图", {"pinta", "kolourpaint", "drawing", "gimp"}, "applications-graphics"},
    {"写字板", {"libreoffice --writer", "abiword", "wps"}, "x-office-document"},
    {"日志查看器", {"gnome-logs", "ksystemlog", "mate-system-log"}, "utilities-log-viewer"},
    {"鼠标", {"gnome-control-center mouse", "cinnamon-settings mouse", "mate-mouse-properties", "xfce4-mouse-settings",
              "systemsettings kcm_mouse", "lxqt-config-input"}, "input-mouse"},
    {"键盘", {"gnome-control-center keyboard", "cinnamon-settings keyboard", "mate-keyboard-properties",
              "xfce4-keyboard-settings", "systemsettings kcm_keyboard", "lxqt-config-input"}, "input-keyboard"},
    {"声音和音频设备", {"gnome-control-center sound", "cinnamon-settings sound", "mate-volume-control", "pavucontrol",
                        "systemsettings kcm_pulseaudio", "pavucontrol-qt"}, "audio-card"},
    {"日期和时间", {"gnome-control-center datetime", "cinnamon-settings calendar", "time-admin",
                    "systemsettings kcm_clock"}, "preferences-system-time"},
    {"电源管理", {"gnome-control-center power", "cinnamon-settings power", "mate-power-preferences",
                  "xfce4-power-manager-settings", "systemsettings kcm_powerdevilprofilesconfig", "lxqt-config-powermanagement"},
     "preferences-system-power"},
    {"网络连接", {"nm-connection-editor", "gnome-control-center network", "systemsettings kcm_networkmanagement"},
     "preferences-system-network"},
    {"音量控制", {"pavucontrol", "pavucontrol-qt", "mate-volume-control", "gnome-control-center sound"},
     "multimedia-volume-control"},
    {"媒体播放器", {"totem", "celluloid", "vlc", "smplayer", "parole", "dragon", "haruna"}, "multimedia-player"},
    {"远程桌面连接", {"remmina", "krdc", "vinagre", "gnome-connections"}, "preferences-desktop-remote-desktop"},
    {"命令提示符", {"x-terminal-emulator", "gnome-terminal", "mate-terminal", "xfce4-terminal", "konsole", "qterminal",
                    "lxterminal", "xterm"}, "utilities-terminal"},
    {"磁盘清理", {"baobab", "filelight", "qdirstat", "bleachbit"}, "user-trash-full"},
    {"截图工具", {"gnome-screenshot --interactive", "spectacle", "xfce4-screenshooter", "mate-screenshot --interactive",
                  "flameshot gui", "screengrab"}, "applets-screenshooter"},
    {"区域和语言选项", {"gnome-control-center region", "cinnamon-settings region", "systemsettings kcm_regionandlang",
                        "lxqt-config-locale"}, "preferences-desktop-locale"},
    {"辅助功能选项", {"gnome-control-center universal-access", "cinnamon-settings universal-access",
                      "systemsettings kcm_access"}, "preferences-desktop-accessibility"},
    {"添加/删除程序", {"gnome-software", "plasma-discover", "mintinstall", "synaptic-pkexec"},
     "system-software-install"},
};

// Desktop entries of programs common on Chinese and other Linux desktops (system packages,
// vendors' own packages and Flatpak IDs).
const KnownProgram kKnownPrograms[] = {
    {"wps-office-wps.desktop", "WPS文字"},
    {"wps-office-et.desktop", "WPS表格"},
    {"wps-office-wpp.desktop", "WPS演示"},
    {"wps-office-pdf.desktop", "WPS PDF"},
    {"libreoffice-writer.desktop", "LibreOffice 文字"},
    {"libreoffice-calc.desktop", "LibreOffice 表格"},
    {"libreoffice-impress.desktop", "LibreOffice 演示"},
    {"onlyoffice-desktopeditors.desktop", "ONLYOFFICE"},
    {"yozo-office.desktop", "永中Office"},
    {"firefox.desktop", "Firefox"},
    {"firefox-esr.desktop", "Firefox"},
    {"org.mozilla.firefox.desktop", "Firefox"},
    {"chromium.desktop", "Chromium"},
    {"google-chrome.desktop", "Google Chrome"},
    {"microsoft-edge.desktop", "Microsoft Edge"},
    {"browser360-cn-stable.desktop", "360安全浏览器"},
    {"qaxbrowser-safe-stable.desktop", "奇安信浏览器"},
    {"opera.desktop", "Opera"},
    {"brave-browser.desktop", "Brave"},
    {"vivaldi-stable.desktop", "Vivaldi"},
    {"thunderbird.desktop", "Thunderbird"},
    {"org.mozilla.Thunderbird.desktop", "Thunderbird"},
    {"qq.desktop", "QQ"},
    {"com.qq.QQ.desktop", "QQ"},
    {"wechat.desktop", "微信"},
    {"com.tencent.WeChat.desktop", "微信"},
    {"wemeetapp.desktop", "腾讯会议"},
    {"dingtalk.desktop", "钉钉"},
    {"com.alibabainc.dingtalk.desktop", "钉钉"},
    {"bytedance-feishu.desktop", "飞书"},
    {"org.telegram.desktop.desktop", "Telegram"},
    {"telegram-desktop.desktop", "Telegram"},
    {"discord.desktop", "Discord"},
    {"skypeforlinux.desktop", "Skype"},
    {"netease-cloud-music.desktop", "网易云音乐"},
    {"qqmusic.desktop", "QQ音乐"},
    {"kugou.desktop", "酷狗音乐"},
    {"vlc.desktop", "VLC"},
    {"org.videolan.VLC.desktop", "VLC"},
    {"mpv.desktop", "mpv"},
    {"smplayer.desktop", "SMPlayer"},
    {"org.gnome.Totem.desktop", "视频"},
    {"audacious.desktop", "Audacious"},
    {"org.gnome.Rhythmbox3.desktop", "Rhythmbox"},
    {"baidunetdisk.desktop", "百度网盘"},
    {"com.baidu.NetDisk.desktop", "百度网盘"},
    {"youdao-dict.desktop", "有道词典"},
    {"com.youdao.YoudaoDict.desktop", "有道词典"},
    {"com.xunlei.download.desktop", "迅雷"},
    {"gimp.desktop", "GIMP"},
    {"org.gimp.GIMP.desktop", "GIMP"},
    {"org.inkscape.Inkscape.desktop", "Inkscape"},
    {"org.kde.krita.desktop", "Krita"},
    {"com.obsproject.Studio.desktop", "OBS Studio"},
    {"code.desktop", "VS Code"},
    {"com.visualstudio.code.desktop", "VS Code"},
    {"steam.desktop", "Steam"},
    {"com.valvesoftware.Steam.desktop", "Steam"},
    {"net.lutris.Lutris.desktop", "Lutris"},
    {"transmission-gtk.desktop", "Transmission"},
    {"org.qbittorrent.qBittorrent.desktop", "qBittorrent"},
    {"org.gnome.Evince.desktop", "文档查看器"},
    {"org.kde.okular.desktop", "Okular"},
};

}  // namespace

std::span<const SystemRow> systemTable() { return kSystemRows; }
std::span<const KnownProgram> knownPrograms() { return kKnownPrograms; }

std::optional<std::string> findOnPath(const std::string& program, std::string_view pathVariable) {
    auto executable = [](const std::string& file) {
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0;
    };
    if (program.empty()) return std::nullopt;
    if (program.find('/') != std::string::npos) {
        if (executable(program)) return program;
        return std::nullopt;
    }
    std::size_t start = 0;
    while (start <= pathVariable.size()) {
        std::size_t colon = pathVariable.find(':', start);
        if (colon == std::string_view::npos) colon = pathVariable.size();
        std::string dir(pathVariable.substr(start, colon - start));
        if (!dir.empty()) {
            const std::string file = dir + "/" + program;
            if (executable(file)) return file;
        }
        start = colon + 1;
    }
    return std::nullopt;
}

ProgramFinder pathFinder(std::string pathVariable) {
    return [path = std::move(pathVariable)](const std::string& program) { return findOnPath(program, path).has_value(); };
}

std::vector<ShortcutRecord> availableSystemRecords(const ProgramFinder& found) {
    std::vector<ShortcutRecord> records;
    const auto rows = systemTable();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (const char* candidate : rows[i].candidates) {
            auto args = splitCommandLine(candidate);
            if (!args || args->empty() || !found((*args)[0])) continue;
            ShortcutRecord record;
            record.name = rows[i].name;
            record.command = candidate;
            record.mode = 1;
            record.iconSource = 1;
            record.iconX = sheetX(i);
            record.iconY = sheetY(i);
            record.iconName = rows[i].iconName;
            records.push_back(std::move(record));
            break;
        }
    }
    return records;
}

}  // namespace kalimo::launcher
