#include "themes/ThemeNames.h"

#include "core/IniDocument.h"
#include "core/TextCodec.h"
#include "themes/ThemeTemplate.h"

namespace kalimo::themes {

std::string fullThemeName(std::string_view typed) {
    std::string name(typed);
    const std::size_t stored = utf8ToGb(name).size();
    if (stored < 20) name.append(20 - stored, ' ');
    return name + kProductName;
}

std::string displayThemeName(std::string_view fullName) {
    std::string_view name = fullName;
    const std::size_t product = std::char_traits<char>::length(kProductName);
    if (name.size() >= product && equalsNoCase(name.substr(name.size() - product), kProductName))
        name.remove_suffix(product);
    std::string shown;
    for (char c : name)
        if (c != ' ') shown += c;
    return shown;
}

bool validThemeName(std::string_view typed) {
    // The name, padded and with the product name, must stay a valid file name with room for the
    // temporary names beside it.
    if (trimIni(typed).empty() || typed.size() > 150) return false;
    for (unsigned char c : typed)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
    return true;
}

bool plainThemeEntryName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
    return true;
}

const ThemeTexts& themeTexts(bool win7) {
    static const ThemeTexts xp{"请选择正确的主题模板文件!", "请选择正确的背景图片!", "请选择正确的开始页图片!",
                               "请输入正确的主题名称!", "找不到系统主题路径!", "打开主题文件失败!"};
    static const ThemeTexts seven{"请选择正确的主题文件！", "请选择正确的背景图片！", "请选择正确的开始页图片！",
                                  "请输入正确的主题名称！", "找不到系统主题路径！", "打开主题文件失败！"};
    return win7 ? seven : xp;
}

std::optional<std::string> classRefusal(int themeClass, std::optional<int> v) {
    if (themeClass == kXpClass) {
        if (!v || *v == 51) return std::nullopt;
        return "该主题为XP类主题，不能在当前操作系统下安装！";
    }
    if (themeClass == kWin7Class) {
        if (!v || *v == 60 || *v == 61) return std::nullopt;
        return "该主题为Win7类主题，不能在当前操作系统下安装！";
    }
    return std::string(kFormatErrorText);
}

}  // namespace kalimo::themes
