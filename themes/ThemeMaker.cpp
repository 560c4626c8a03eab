#include "themes/ThemeMaker.h"

#include "themes/ThemeNames.h"

namespace kalimo::themes {

ThemeMaker::ThemeMaker(std::filesystem::path programDir, ThemePaths paths)
    : programDir_(std::move(programDir)), paths_(std::move(paths)) {}

ThemeMaker::~ThemeMaker() { close(); }

void ThemeMaker::close() { removeQuietly(settingsFile()); }

ThemeMaker::Choice ThemeMaker::chooseTemplate(const std::filesystem::path& file) {
    Choice choice;
    auto read = readThemeTemplateFile(file);
    if (!read.theme) {
        choice.message = kFormatErrorText;
        return choice;
    }
    if (auto refusal = classRefusal(read.theme->themeClass, std::nullopt)) {
        choice.message = *refusal;
        return choice;
    }
    RgbPicture mask, frame;
    if (read.theme->themeClass == kXpClass &&
        (!decodePicture(read.theme->bytes(*read.theme->first(ThemeItemKind::Mask)), mask) ||
         !decodePicture(read.theme->bytes(*read.theme->first(ThemeItemKind::Frame)), frame))) {
        choice.message = kFormatErrorText;
        return choice;
    }
    if (!writeFileAtomic(settingsFile(), read.theme->settings.iniText)) {
        choice.message = kFormatErrorText;
        return choice;
    }
    theme_ = std::move(read.theme);
    templateFile_ = file;
    mask_ = std::move(mask);
    frame_ = std::move(frame);
    choice.ok = true;
    choice.name = theme_->settings.title;
    return choice;
}

std::optional<Bytes> ThemeMaker::previewStartPage(const RgbPicture& photo, int slider) const {
    if (!startPageControls() || photo.width <= 0) return std::nullopt;
    return composeStartPage(mask_, frame_, photo, theme_->settings, slider);
}

InstallResult ThemeMaker::install(InstallRequest request) const {
    request.templateFile = templateFile_;
    return installTheme(request, paths_, theme());
}

}  // namespace kalimo::themes
