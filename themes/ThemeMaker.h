#pragma once
// Rules of the maker window "桌面主题安装": the chosen template, which controls it enables, the
// settings file it keeps while open, and the install.

#include "themes/StartPage.h"
#include "themes/ThemeInstaller.h"

#include <filesystem>
#include <optional>
#include <string>

namespace kalimo::themes {

inline constexpr const char* kDefaultPictureText = "缺省";

class ThemeMaker {
public:
    ThemeMaker(std::filesystem::path programDir, ThemePaths paths);
    ~ThemeMaker();  // removes tmpTheme.ini
    ThemeMaker(const ThemeMaker&) = delete;
    ThemeMaker& operator=(const ThemeMaker&) = delete;

    struct Choice {
        bool ok = false;
        std::string message;  // the refusal to show
        std::string name;     // the template's TITLE, for the name field
    };
    // Reads and checks the template; on success keeps it and writes tmpTheme.ini. A refused
    // template writes nothing and leaves the earlier choice in place.
    Choice chooseTemplate(const std::filesystem::path& file);

    const ThemeTemplate* theme() const { return theme_ ? &*theme_ : nullptr; }
    const std::filesystem::path& templateFile() const { return templateFile_; }
    std::filesystem::path settingsFile() const { return programDir_ / "tmpTheme.ini"; }
    // The start-page picture, its "浏览" and the offset slider: XP-class templates only.
    bool startPageControls() const { return theme_ && theme_->themeClass == kXpClass; }
    bool iconsEnabled() const { return theme_.has_value(); }

    // The composed start page for the preview box, or nothing when it cannot be composed.
    std::optional<Bytes> previewStartPage(const RgbPicture& photo, int slider) const;

    // Installs with the chosen template (request.templateFile is taken from the choice).
    InstallResult install(InstallRequest request) const;
    // Removes the settings file (also done when the maker goes away).
    void close();

private:
    std::filesystem::path programDir_;
    ThemePaths paths_;
    std::filesystem::path templateFile_;
    std::optional<ThemeTemplate> theme_;
    RgbPicture mask_, frame_;
};

}  // namespace kalimo::themes
