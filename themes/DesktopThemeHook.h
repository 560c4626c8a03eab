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
    std::vector<std::string> done;  // one line per setting made ("wallpaper: gsettings ...")
    std::string message;            // why nothing or not everything was set
};

class DesktopThemeHook {
public:
    virtual ~DesktopThemeHook() = default;
    virtual ApplyReport apply(const ThemeApplyRequest& request) = 0;
    // Removes the exported icon theme (a deleted theme's); a missing one is fine.
    virtual void removeIconTheme(const std::string& iconThemeId) = 0;
    // Opens the desktop's appearance settings; false when none is installed.
    virtual bool openAppearanceSettings() = 0;
};

class RecordingDesktopHook final : public DesktopThemeHook {
public:
    std::vector<ThemeApplyRequest> applied;
    std::vector<std::string> removed;
    int settingsOpened = 0;
    ApplyReport apply(const ThemeApplyRequest& request) override {
        applied.push_back(request);
        return {true, {"recorded"}, {}};
    }
    void removeIconTheme(const std::string& id) override { removed.push_back(id); }
    bool openAppearanceSettings() override {
        ++settingsOpened;
        return true;
    }
};

}  // namespace kalimo::themes
