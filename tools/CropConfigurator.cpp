#include "tools/CropConfigurator.h"

#include <algorithm>

namespace kalimo {
namespace fs = std::filesystem;

const CropPreviewGeometry& cropPreviewGeometry(int orientation) {
    return orientation == 1 ? kPortraitPreview : kLandscapePreview;
}

std::optional<PreviewSquare> hoverSquare(int px, int py, int size, int orientation) {
    const CropPreviewGeometry& g = cropPreviewGeometry(orientation);
    const int half = int(size * g.scale) / 2;
    if (px - half < g.left || px + half > g.right || py - half < g.top || py + half > g.bottom) return std::nullopt;
    return PreviewSquare{px - half, py - half, 2 * half};
}

std::optional<Rect16> cropForClick(int px, int py, int size, int orientation) {
    const CropPreviewGeometry& g = cropPreviewGeometry(orientation);
    const int half = int(size * g.scale) / 2;
    if (px - half < g.left || px + half > g.right || py - half < g.top || py + half > g.bottom) return std::nullopt;
    int x = std::max(0, int((px - half - g.left + 2) * g.factor));
    int y = std::max(0, int((py + 2 - g.top - half) * g.factor));
    if (x + size >= g.photoWidth) x = g.photoWidth - 1 - size;
    if (y + size >= g.photoHeight) y = g.photoHeight - 1 - size;
    return Rect16{std::int16_t(x), std::int16_t(y), std::int16_t(size), std::int16_t(size)};
}

std::string cropOpenError(const fs::path& photo) { return "打开图片 " + photo.string() + " 错误!"; }

bool CropConfiguratorModel::open(const fs::path& directory) {
    directory_ = directory;
    return rebuild();
}

bool CropConfiguratorModel::rebuild() {
    selected_ = -1;
    orientation_ = -1;
    const RebuildResult result = rebuildCropTable(directory_);
    error_ = result.ok ? std::string() : result.error;
    return result.ok && reload() && !entries_.empty();
}

bool CropConfiguratorModel::reload() {
    const PhotoCropTable table = PhotoCropTable::load(directory_ / kCropTableFile);
    entries_.assign(table.entries.begin(), table.entries.begin() + table.count);
    return true;
}

fs::path CropConfiguratorModel::select(int index) {
    orientation_ = -1;
    if (index < 0 || index >= int(entries_.size())) {
        selected_ = -1;
        return {};
    }
    selected_ = index;
    return cropEntryPhoto(directory_, entries_[std::size_t(index)].file);
}

void CropConfiguratorModel::photoShown(int width, int height) {
    if (selected_ < 0) return;
    // Only the two album sizes can be cropped; anything else is not a photo of the table.
    if (height == 768 && width == 1024) orientation_ = 0;
    else if (height == 768 && width == 576) orientation_ = 1;
    else orientation_ = -1;
}

void CropConfiguratorModel::photoFailed() { orientation_ = -1; }

void CropConfiguratorModel::setSize(int size) {
    if (std::find(std::begin(kCropSizes), std::end(kCropSizes), size) != std::end(kCropSizes)) size_ = size;
}

std::optional<PreviewSquare> CropConfiguratorModel::hover(int px, int py) const {
    if (!hasPhoto()) return std::nullopt;
    return hoverSquare(px, py, size_, orientation_);
}

std::optional<Rect16> CropConfiguratorModel::click(int px, int py) {
    if (!hasPhoto() || selected_ < 0) return std::nullopt;
    auto crop = cropForClick(px, py, size_, orientation_);
    if (!crop) return std::nullopt;
    CropEntry& entry = entries_[std::size_t(selected_)];
    if (!setPhotoCrop(directory_, selected_ + 1, entry.file, orientation_, *crop)) {
        error_ = "cannot write " + (directory_ / kCropTableFile).string();
        return std::nullopt;
    }
    entry.scale = std::uint8_t(orientation_);
    entry.scaleText = std::to_string(orientation_);
    entry.src = *crop;
    entry.srcText = std::to_string(crop->x) + "," + std::to_string(crop->y) + "," + std::to_string(crop->w) + "," +
                    std::to_string(crop->h);
    return crop;
}

}  // namespace kalimo
