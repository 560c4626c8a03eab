#pragma once
// Drives of the system page: the mounted volumes a user would call drives, read from the kernel's
// mount table with the rules of QStorageInfo (pseudo file systems and system mounts left out).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kalimo::launcher {

struct MountedVolume {
    std::string mountPoint;
    std::string fsType;
    std::string device;
    std::string label;  // volume label, empty when the volume has none
};

// True for file systems that are not storage (proc, sysfs, tmpfs, cgroup, squashfs …).
bool pseudoFileSystem(std::string_view fsType);

// Volumes of a /proc/self/mountinfo text, in mount order, each device once. Labels come from the
// links of `byLabelDir` (/dev/disk/by-label) that point at the volume's device.
std::vector<MountedVolume> parseMountInfo(std::string_view mountinfo,
                                          const std::filesystem::path& byLabelDir = "/dev/disk/by-label");

// "系统盘" for "/", else the label (or the mount point's last name) followed by "盘".
std::string driveName(const MountedVolume& volume);

// The user's documents folder: XDG_DOCUMENTS_DIR of user-dirs.dirs, else HOME.
std::filesystem::path documentsFolder(const char* home, const char* configHome);

}  // namespace kalimo::launcher
