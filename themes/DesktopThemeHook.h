#pragma once
// How an installed theme reaches the desktop: its wallpaper, and its photo icons exported as a
// freedesktop icon theme, set through the desktop's own tools. The adapter lives in platform/;
// tests use RecordingDesktopHook.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace kalimo::themes {

struct ThemeApplyRequest {
    std::string iconThemeId;                 // folder name under ~/.icons
    std::filesystem::path wallpaper;         // empty: leave the wallpaper alone
    // Photo icons 1-5 (computer, documents, network, empty trash, full trash); empty = not taken.
    std::array<std::filesystem::path, 5> icons;
    bool hasIcons() const {
        for (const auto& icon : icons)
            if (!icon.empty()) return true;
        return false;
    }
};

struct ApplyReport {
    bool ok = false;
    std::vector<std::string> done;  // one line per setting made ("桌面背景：gsettings ...")
    std::string message;            // why nothing or not everything was set (Chinese, for the user)
};

// What the desktop shows, as far as its tools tell: read before Kalimo first changes it, and put
// back when the theme in use goes away.
struct DesktopLook {
    std::string desktop;          // the desktop it was read on (its hook's name)
    bool hasWallpaper = false;    // the value below was read (an empty one means the default)
    std::string wallpaper;        // a local file, or a URI the desktop keeps that is no file
    bool hasIconTheme = false;
    std::string iconTheme;
};

class DesktopThemeHook {
public:
    virtual ~DesktopThemeHook() = default;
    virtual ApplyReport apply(const ThemeApplyRequest& request) = 0;
    // The desktop's wallpaper and icon theme now.
    virtual DesktopLook current() = 0;
    // Sets the parts of `look` that are marked as read (an empty value: the desktop's default).
    virtual ApplyReport restore(const DesktopLook& look) = 0;
    // Removes the exported icon theme (a deleted theme's); a missing one is fine.
    virtual void removeIconTheme(const std::string& iconThemeId) = 0;
    // Opens the desktop's appearance settings; false when none is installed.
    virtual bool openAppearanceSettings() = 0;
};

class RecordingDesktopHook final : public DesktopThemeHook {
public:
    std::vector<ThemeApplyRequest> applied;
    std::vector<std::string> removed;
    std::vector<DesktopLook> restored;
    int settingsOpened = 0;
    DesktopLook look{"recording", true, "/home/user/own.jpg", true, "own-icons"};
    ApplyReport apply(const ThemeApplyRequest& request) override {
        applied.push_back(request);
        if (!request.wallpaper.empty()) look.wallpaper = request.wallpaper.string();
        if (request.hasIcons()) look.iconTheme = request.iconThemeId;
        return {true, {"recorded"}, {}};
    }
    DesktopLook current() override { return look; }
    ApplyReport restore(const DesktopLook& back) override {
        restored.push_back(back);
        if (back.hasWallpaper) look.wallpaper = back.wallpaper;
        if (back.hasIconTheme) look.iconTheme = back.iconTheme;
        return {true, {"recorded"}, {}};
    }
    void removeIconTheme(const std::string& id) override { removed.push_back(id); }
    bool openAppearanceSettings() override {
        ++settingsOpened;
        return true;
    }
};

}  // namespace kalimo::themes
