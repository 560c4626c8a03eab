#pragma once
// The rules of the photo crop configurator "生成相册小图配置文件": where a photo is previewed in the
// dialog, which square a click picks, and the entry whose photo is shown. No widgets.

#include "formats/PhotoCropTable.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kalimo {

inline constexpr const char* kMsgCropNoPhotos =
    "目录内没有匹配的相片图片! (只支持1024*768、576*768尺寸相片)\r\n\r\n请使用“系统管理”->“图片剪精灵”转换相片尺寸!";
inline constexpr const char* kMsgCropRebuilt = "操作成功, 请重新配置每张相片尺寸!";
inline constexpr int kCropSizes[] = {200, 300, 400, 500, 600, 700};
inline constexpr int kCropPreviewSize = 200;   // the enlarged square at (25, 380)
inline constexpr int kCropPreviewX = 25, kCropPreviewY = 380;

// The preview of one orientation in dialog-client pixels.
struct CropPreviewGeometry {
    int left, top, right, bottom;
    double scale;    // photo -> preview
    double factor;   // preview -> photo
    int photoWidth, photoHeight;
};
inline constexpr CropPreviewGeometry kLandscapePreview{275, 70, 795, 460, 0.5078125, 1.9692307692307693, 1024, 768};
inline constexpr CropPreviewGeometry kPortraitPreview{350, 20, 710, 500, 0.625, 1.6, 576, 768};
const CropPreviewGeometry& cropPreviewGeometry(int orientation);  // 1 portrait, else landscape

// The crop a click at (px, py) gives with square size `size` on a photo of `orientation`, or
// nothing when the square would stick out of the preview.
std::optional<Rect16> cropForClick(int px, int py, int size, int orientation);

// The square drawn under the pointer (preview pixels: left, top, side), when it fits.
struct PreviewSquare {
    int left, top, side;
};
std::optional<PreviewSquare> hoverSquare(int px, int py, int size, int orientation);

// "打开图片 <path> 错误!"
std::string cropOpenError(const std::filesystem::path& photo);

class CropConfiguratorModel {
public:
    // Rebuilds the directory's table and lists it; false when it lists no photo (show
    // kMsgCropNoPhotos and close) or cannot be written (error()).
    bool open(const std::filesystem::path& directory);
    // The hidden "重新配置": rebuilds again, keeping the crops; the selection is cleared.
    bool rebuild();

    const std::filesystem::path& directory() const { return directory_; }
    const std::vector<CropEntry>& entries() const { return entries_; }
    const std::string& error() const { return error_; }

    // Selecting an entry forgets the shown photo until photoShown() says it is on screen: a click
    // before that (or after a photo that could not be opened) writes nothing.
    std::filesystem::path select(int index);
    void photoShown(int width, int height);
    void photoFailed();
    int selected() const { return selected_; }
    bool hasPhoto() const { return orientation_ >= 0; }
    int orientation() const { return orientation_; }  // -1 none, 0 landscape, 1 portrait

    void setSize(int size);
    int size() const { return size_; }

    // Sets the selected entry's crop in the directory's table; the crop written, or nothing.
    std::optional<Rect16> click(int px, int py);
    std::optional<PreviewSquare> hover(int px, int py) const;

private:
    bool reload();

    std::filesystem::path directory_;
    std::vector<CropEntry> entries_;
    std::string error_;
    int selected_ = -1;
    int orientation_ = -1;
    int size_ = 200;
};

}  // namespace kalimo
