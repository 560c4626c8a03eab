#include "launcher/Drives.h"

#include "core/FileIO.h"

#include <array>
#include <set>

namespace kalimo::launcher {

namespace fs = std::filesystem;

namespace {

// mountinfo writes blanks, tabs, newlines and backslashes as \ooo.
std::string unescapeOctal(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7' && s[i + 2] >= '0' &&
            s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            out += char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// udev writes unsafe characters of label names as \xHH.
std::string unescapeHex(std::string_view s) {
    auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' && hex(s[i + 2]) >= 0 && hex(s[i + 3]) >= 0) {
            out += char(hex(s[i + 2]) * 16 + hex(s[i + 3]));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start < line.size()) {
        std::size_t space = line.find(' ', start);
        if (space == std::string_view::npos) space = line.size();
        if (space > start) out.push_back(line.substr(start, space - start));
        start = space + 1;
    }
    return out;
}

bool under(std::string_view path, std::string_view folder) {
    return path == folder || (path.size() > folder.size() && path.substr(0, folder.size()) == folder &&
                              path[folder.size()] == '/');
}

}  // namespace

bool pseudoFileSystem(std::string_view t) {
    static const std::set<std::string_view> pseudo{
        "autofs", "binfmt_misc", "bpf", "cgroup", "cgroup2", "configfs", "debugfs", "devpts", "devtmpfs",
        "efivarfs", "fusectl", "hugetlbfs", "mqueue", "nsfs", "proc", "pstore", "ramfs", "rpc_pipefs",
        "securityfs", "selinuxfs", "squashfs", "sysfs", "tmpfs", "tracefs", "fuse.gvfsd-fuse", "fuse.portal",
        "fuse.snapfuse", "fuse.lxcfs", "nfsd", "none"};
    return pseudo.count(t) > 0;
}

std::vector<MountedVolume> parseMountInfo(std::string_view text, const fs::path& byLabelDir) {
    // Device -> label from the label links.
    std::vector<std::pair<fs::path, std::string>> labels;
    std::error_code ec;
    for (fs::directory_iterator it(byLabelDir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code linkError;
        const fs::path target = fs::weakly_canonical(it->path(), linkError);
        if (!linkError) labels.emplace_back(target, unescapeHex(it->path().filename().string()));
    }
    std::vector<MountedVolume> volumes;
    std::set<std::string> devices;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const auto f = fields(text.substr(start, end - start));
        start = end + 1;
        // id parent major:minor root mount-point options [optional…] - type source super-options
        std::size_t dash = 6;
        while (dash < f.size() && f[dash] != "-") ++dash;
        if (f.size() < 7 || dash + 2 >= f.size()) continue;
        MountedVolume v;
        v.mountPoint = unescapeOctal(f[4]);
        v.fsType = unescapeOctal(f[dash + 1]);
        v.device = unescapeOctal(f[dash + 2]);
        if (f[3] != "/") continue;  // a bind mount of a folder, not a volume
        // The root is the system drive whatever carries it (an overlay in containers and live systems).
        if (v.mountPoint != "/" &&
            (pseudoFileSystem(v.fsType) || (v.fsType.rfind("fuse.", 0) == 0 && v.device.rfind("/dev/", 0) != 0)))
            continue;
        if (v.mountPoint != "/" && (under(v.mountPoint, "/proc") || under(v.mountPoint, "/sys") ||
                                    under(v.mountPoint, "/dev") || under(v.mountPoint, "/boot") ||
                                    under(v.mountPoint, "/snap") || under(v.mountPoint, "/var/lib/docker") ||
                                    (under(v.mountPoint, "/run") && !under(v.mountPoint, "/run/media"))))
            continue;
        if (!devices.insert(v.device).second) continue;
        if (!v.device.empty() && v.device.front() == '/') {
            std::error_code deviceError;
            const fs::path device = fs::weakly_canonical(v.device, deviceError);
            for (const auto& [target, label] : labels)
                if (target == device) v.label = label;
        }
        volumes.push_back(std::move(v));
    }
    return volumes;
}

std::string driveName(const MountedVolume& v) {
    if (v.mountPoint == "/") return "系统盘";
    std::string label = v.label;
    if (label.empty()) label = fs::path(v.mountPoint).filename().string();
    if (label.empty()) label = v.mountPoint;
    return label + "盘";
}

fs::path documentsFolder(const char* home, const char* configHome) {
    const fs::path homeDir = home && *home ? fs::path(home) : fs::path("/");
    const fs::path config = configHome && *configHome ? fs::path(configHome) : homeDir / ".config";
    if (auto bytes = readWholeFile(config / "user-dirs.dirs", 64 * 1024)) {
        std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        std::size_t at = text.find("XDG_DOCUMENTS_DIR=\"");
        if (at != std::string_view::npos && (at == 0 || text[at - 1] == '\n')) {
            at += 19;
            const std::size_t close = text.find('"', at);
            if (close != std::string_view::npos) {
                std::string value(text.substr(at, close - at));
                if (value.rfind("$HOME", 0) == 0) value = homeDir.string() + value.substr(5);
                fs::path dir(value);
                // "$HOME/" alone means the documents folder is switched off: the home folder then.
                if (dir.is_absolute() && (dir / "").lexically_normal() != (homeDir / "").lexically_normal()) return dir;
                return homeDir;
            }
        }
    }
    std::error_code ec;
    if (fs::is_directory(homeDir / "Documents", ec)) return homeDir / "Documents";
    return homeDir;
}

}  // namespace kalimo::launcher
