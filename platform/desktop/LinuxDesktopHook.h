#pragma once
// Applies an installed theme to a Linux desktop: the wallpaper and the photo icons (exported as a
// freedesktop icon theme under ~/.icons inheriting the current one), set with the desktop's own
// tools chosen by XDG_CURRENT_DESKTOP. Every tool runs with an argument list and a time-out,
// never through a shell; an unknown desktop sets nothing and says so.

#include "themes/DesktopThemeHook.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace kalimo::platform {

enum class DesktopKind { Gnome, Cinnamon, Mate, Xfce, Kde, Lxqt, Unknown };
// The first desktop name of XDG_CURRENT_DESKTOP ("ubuntu:GNOME", "X-Cinnamon", "KDE") we know.
DesktopKind desktopKindFor(std::string_view currentDesktop);
const char* desktopKindName(DesktopKind kind);

// A GVariant text for a string ('…' with quotes and backslashes escaped), as gsettings takes it.
std::string gvariantString(std::string_view text);

class LinuxDesktopHook final : public themes::DesktopThemeHook {
public:
    struct Options {
        std::string currentDesktop;
        std::filesystem::path iconsDir;  // ~/.icons
        std::chrono::milliseconds timeout{5000};
        static Options fromEnvironment();
    };
    explicit LinuxDesktopHook(Options options) : options_(std::move(options)) {}

    themes::ApplyReport apply(const themes::ThemeApplyRequest& request) override;
    void removeIconTheme(const std::string& iconThemeId) override;
    bool openAppearanceSettings() override;

    // Writes the icon theme folder; false when a file could not be written.
    bool exportIconTheme(const themes::ThemeApplyRequest& request, const std::string& inherits) const;

private:
    struct Run {
        bool ok = false;
        std::string out;
    };
    Run run(const std::string& program, const std::vector<std::string>& args) const;
    std::string currentIconTheme(DesktopKind kind) const;

    Options options_;
};

}  // namespace kalimo::platform
