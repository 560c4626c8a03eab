#pragma once
// Applies an installed theme to a Linux desktop: the wallpaper and the photo icons (exported as a
// freedesktop icon theme under ~/.icons inheriting the current one), set with the desktop's own
// tools chosen by XDG_CURRENT_DESKTOP; on a plain X11 session the wallpaper goes through xwallpaper
// or feh. Reads the desktop's look so that it can be put back. Every tool runs with an argument
// list and a time-out, never through a shell; an unknown desktop sets nothing and says so.

#include "themes/DesktopThemeHook.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kalimo::platform {

enum class DesktopKind { Gnome, Cinnamon, Mate, Xfce, Kde, Lxqt, Lxde, Deepin, Ukui, PlainX11, Unknown };
// The first desktop name of XDG_CURRENT_DESKTOP ("ubuntu:GNOME", "X-Cinnamon", "KDE", "Deepin")
// we know; with none known, a plain X11 session when `x11` (an X display is set), else Unknown.
DesktopKind desktopKindFor(std::string_view currentDesktop, bool x11 = false);
const char* desktopKindName(DesktopKind kind);

// A GVariant text for a string ('…' with quotes and backslashes escaped), as gsettings takes it.
std::string gvariantString(std::string_view text);
// The first string of a GVariant text as gsettings prints it ('a', ['a', 'b'], @as []), unescaped;
// nothing when there is none.
std::optional<std::string> firstGVariantString(std::string_view text);

class LinuxDesktopHook final : public themes::DesktopThemeHook {
public:
    struct Options {
        std::string currentDesktop;
        std::filesystem::path iconsDir;  // ~/.icons
        std::chrono::milliseconds timeout{5000};
        std::filesystem::path home;       // for ~/.fehbg (empty: the parent of iconsDir)
        std::filesystem::path configDir;  // $XDG_CONFIG_HOME (empty: home/.config)
        bool x11 = false;                 // an X display is set
        static Options fromEnvironment();
    };
    explicit LinuxDesktopHook(Options options);

    themes::ApplyReport apply(const themes::ThemeApplyRequest& request) override;
    themes::DesktopLook current() override;
    themes::ApplyReport restore(const themes::DesktopLook& look) override;
    void removeIconTheme(const std::string& iconThemeId) override;
    bool openAppearanceSettings() override;

    // Writes the icon theme folder; false when a file could not be written.
    bool exportIconTheme(const themes::ThemeApplyRequest& request, const std::string& inherits) const;

private:
    struct Run {
        bool ok = false;
        bool found = false;
        std::string out;
    };
    Run run(const std::string& program, const std::vector<std::string>& args) const;
    std::string currentIconTheme() const;
    // The steps of one setting; the report collects what was done and what failed.
    struct Steps;
    void setWallpaper(const std::string& file, Steps& steps);
    void setIconTheme(const std::string& id, Steps& steps);
    std::optional<std::string> readWallpaper() const;
    std::optional<std::string> readIconTheme() const;

    Options options_;
    DesktopKind kind_;
};

}  // namespace kalimo::platform
