#pragma once
// The rules of the image converter dialog "图片裁剪精灵" without its widgets: modes and the width
// lists they set, the quality label, the checks of "转 换" in order (message and field to focus)
// and the jobs of a run. The dialog only forwards its fields here and shows what comes back.

#include "tools/PhotoBatch.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kalimo {

inline constexpr const char* kConverterTitle = "图片裁剪精灵";
inline constexpr const char* kMsgConvertNoSource = "请选择图片所在目录!";
inline constexpr const char* kMsgConvertNoOutput = "请选择图片的输出目录!";
inline constexpr const char* kMsgConvertSameDir = "输出目录不能与图片目录相同!";
inline constexpr const char* kMsgConvertCannotCreate = "无法创建输出目录!";
inline constexpr const char* kMsgConvertLandscapeSmall = "输入的横向图片宽度不能小于10!";
inline constexpr const char* kMsgConvertPortraitSmall = "输入的竖向图片宽度不能小于10!";
inline constexpr const char* kMsgConvertLandscapeLarge = "输入的横向图片宽度不能大于10000!";
inline constexpr const char* kMsgConvertPortraitLarge = "输入的竖向图片宽度不能大于10000!";
inline constexpr const char* kMsgConvertHeightRange = "输入的缩放后高度必须在10到10000之间!";
inline constexpr const char* kMsgConvertDone = "转换完成！";

inline const std::vector<std::string> kLandscapeWidthChoices{"640", "800", "1024", "1280", "1440", "1920"};
inline const std::vector<std::string> kPortraitWidthChoices{"480", "576", "768", "900", "1080", "1200"};

struct ConverterModeView {
    std::string landscapeText;
    std::string portraitText;
    bool listsEnabled = false;
};
// What selecting a mode does to the two width lists.
ConverterModeView converterModeView(ConvertMode mode);

// "%d%%" of the slider value × 10.
std::string qualityLabel(int slider);

struct ConverterForm {
    std::string sourceDir;
    std::string outputDir;
    std::string landscapeText;
    std::string portraitText;
    ConvertMode mode = ConvertMode::Custom;
    int quality = 9;
    bool keepSize = false;
    bool saveBmp = false;
    bool shrinkCut = false;
    bool backgroundHeight = false;
    bool quickDecode = false;  // see ConvertOptions
    std::string heightText;  // "缩放后高度": empty = not set
};

enum class ConverterField { None, Source, Output, LandscapeWidth, PortraitWidth, Height };

struct ConverterStart {
    bool ok = false;
    std::string message;                  // when !ok
    ConverterField focus = ConverterField::None;
    std::vector<std::string> names;       // the rows of the list (rebuilt even when a width is refused)
    std::vector<PhotoJob> jobs;
    ConvertOptions options;
};

// "转 换": checks the form in order, creates the output folder, lists the pictures.
ConverterStart startConversion(const ConverterForm& form);

// A typed number: a whole number in 10 … 10000, else nothing.
bool parseTypedSide(const std::string& text, int& out);

}  // namespace kalimo
