#pragma once
// Burned-in photo captions: the bottom band of a photo is darkened and a text is lettered over
// it; the result is an album-size JPEG (1024×768 or 576×768). The dialog "图片字幕" keeps its
// rules here (slider values, checks, messages); the lettering needs a running QGuiApplication
// (fonts), no display.

#include "tools/PhotoResample.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kalimo {

inline constexpr const char* kMsgCaptionNoPicture = "请选择需要添加字幕的图片！";
inline constexpr const char* kMsgCaptionNoText = "请输入文字内容！";
inline constexpr const char* kMsgCaptionDone = "操作成功！";
inline constexpr const char* kMsgCaptionReplaceOther =
    "该图片不是相册尺寸(1024*768 或 576*768)，保存后原图将被替换为相册尺寸的图片，是否继续?";
inline constexpr const char* kCaptionSampleText =
    "手机终端(客户端)与中心系统(服务器端)是基于TCP通信，中心系统TCP监听端口号：7749。";

// Slider and list values of the dialog.
inline constexpr int kCaptionBandSliderStart = 16;
inline constexpr int kCaptionAlphaSliderStart = 10;
inline constexpr int kCaptionSizeEntryStart = 3;
int captionBandHeight(int slider);        // 0 … 50 → 0 … 300 pixels
int captionLetterHeight(int sizeEntry);   // "1" … "6" → 12 … 32 pixels

struct CaptionStyle {
    std::string text;          // UTF-8; a line break in the text starts a new line
    int bandHeight = 96;       // pixels at the bottom, 0 … 300
    int bandFactor = 10;       // the alpha slider 0 … 50: band colours × value / 50
    int letterHeight = 20;
    std::uint8_t colour[3] = {230, 230, 230};  // R G B
};

// Album size of an upright picture: 1024×768 landscape, 576×768 portrait.
void captionTargetSize(int width, int height, int& targetWidth, int& targetHeight);

// Lines of `text` no wider than `maxWidth` as `measure` tells, broken only between whole
// characters; a character wider than the box alone gets a line to itself.
std::vector<std::string> breakCaptionText(std::string_view text, int maxWidth,
                                          const std::function<int(std::string_view)>& measure);

// Darkens the band and letters the text onto an album-size picture (in place).
void drawCaption(RgbImage& picture, const CaptionStyle& style);

struct CaptionResult {
    bool ok = false;
    std::string message;       // the text to show (UTF-8)
};

// Decodes `source` upright, stretches it to its album size, captions it and writes it to
// `target` as JPEG quality 90 (BMP when `bmp`), atomically: a failure leaves the target as it was.
CaptionResult captionPhotoFile(const std::filesystem::path& source, const std::filesystem::path& target,
                               const CaptionStyle& style, bool bmp = false);

// The picture as it would be saved, for the preview (empty with a message on failure).
RgbImage captionPreview(const std::filesystem::path& source, const CaptionStyle& style, std::string* message);

// The checks of "保 存" / "另存为" in the dialog's order; an empty text means go on.
std::string captionSaveCheck(bool havePicture, const std::string& text);

// "另存为": a name not ending in ".jpg" (any letter case) gets ".jpg".
std::filesystem::path captionSaveAsName(const std::filesystem::path& chosen);

// The upright size of a photo file (EXIF orientation applied) from its header; false when it
// cannot be read.
bool uprightPhotoSize(const std::filesystem::path& file, int& width, int& height);

// Saving over a picture that is not of album size replaces it with a smaller one: ask first.
bool captionNeedsReplaceQuestion(int width, int height);

}  // namespace kalimo
