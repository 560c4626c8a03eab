#include "player/ParticleSheet.h"

#include "player/Surface.h"

#include <cstddef>

namespace kalimo {

// Written by the build (kalimo-sheetgen): the sheet as PNG.
extern const unsigned char kParticleSheetPng[];
extern const std::size_t kParticleSheetPngSize;

QImage particleSheet() {
    // Decoded once; QImage shares its pixels, so every show gets the same picture cheaply.
    static const QImage sheet = [] {
        QImage image;
        if (!image.loadFromData(kParticleSheetPng, int(kParticleSheetPngSize), "PNG")) return QImage();
        if (image.width() != kSpriteSheetWidth || image.height() != kSpriteSheetHeight) return QImage();
        return image.convertToFormat(QImage::Format_RGB32);
    }();
    return sheet;
}

int fillParticleSheet(Surface& surface) {
    if (surface.width() != kSpriteSheetWidth || surface.height() != kSpriteSheetHeight) return kInvalidArgument;
    const QImage sheet = particleSheet();
    if (sheet.isNull()) return kInvalidArgument;
    const int status = surface.drawBitmap(sheet);
    if (status < 0) return status;
    return surface.setColorKey(Rgb{0, 0, 0});
}

}  // namespace kalimo
